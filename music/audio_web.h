// audio_web.h -- what the browser's sound device offers beyond audio_device.h
//
// In the browser there is no thread to stream the song: the device tells the
// player each time its position has moved, on the page's main thread, and
// the player refills the ring there (music/player_pump.cpp).
#pragma once

// Called on the main thread after every move of the device's position (about
// every 1024 frames while it plays); null for none. The listener may rewrite
// the ring behind the position; the device reads on only after it returns.
void audio_web_set_listener(void (*moved)());
