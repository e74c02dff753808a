// sdl_window.cpp -- the display on SDL: the start-up question, a full-screen or
// centred window, frames through a streaming texture in the window's own
// pixel format, and the window's mouse and keys
//
// Only X11 and Wayland are tried unless SDL_VIDEODRIVER names a driver:
// otherwise SDL would fall back to its offscreen or dummy drivers and a
// missing display would look like a working one.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "display/display.h"
#include "display/display_local.h"

namespace {

struct SdlPlatform {
    bool video_started = false;
    bool screensaver_held = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // width x height, the window's pixel format
    bool visible = true;             // false while minimized or hidden
    bool cursor_shown = true;
    FramePacer pacer{};
};
SdlPlatform platform;

double clock_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Yes means full screen. Return answers Yes and Escape No; a box closed by the
// window manager counts as No. 1 Yes, 0 No, -1 when no box could be shown.
int ask_full_screen(const char* title) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = title;
    box.message = DisplayState.prompt_text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return -1;
    return answer == 1 ? 1 : 0;
}

int virtual_key(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_ESCAPE: return vk_escape;
    case SDL_SCANCODE_END: return vk_end;
    case SDL_SCANCODE_HOME: return vk_home;
    case SDL_SCANCODE_UP: return vk_up;
    case SDL_SCANCODE_DOWN: return vk_down;
    default:
        if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F11) return vk_f1 + (code - SDL_SCANCODE_F1);
        return 0;
    }
}

void record_mouse(int window_x, int window_y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(platform.window, &w, &h);
    DisplayRect picture = display_fit_rect(w, h, DisplayState.width, DisplayState.height);
    display_map_point(picture, DisplayState.width, DisplayState.height, window_x, window_y,
                      &DisplayState.mouse_x, &DisplayState.mouse_y);
}

void close_requested() {
    if (!DisplayState.close_allowed) return;
    display_close();
    std::fflush(nullptr);
    std::_Exit(0);  // at once: the caller's code after display_update never runs
}

void handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: close_requested(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = event.type == SDL_KEYDOWN;
            display_key_event(virtual_key(event.key.keysym.scancode), down);
            if (down && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !event.key.repeat)
                close_requested();
            break;
        }
        case SDL_MOUSEMOTION: record_mouse(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int down = event.type == SDL_MOUSEBUTTONDOWN;
            record_mouse(event.button.x, event.button.y);
            if (event.button.button == SDL_BUTTON_LEFT) DisplayState.left_button = down;
            if (event.button.button == SDL_BUTTON_RIGHT) DisplayState.right_button = down;
            break;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: close_requested(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: display_release_keys(); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: platform.visible = false; break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_EXPOSED: platform.visible = true; break;
            default: break;
            }
            break;
        default: break;
        }
    }
}

bool start_video() {
    if (platform.video_started) return true;
    // Ctrl+C and a terminating signal keep ending the process even while
    // close requests are ignored.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver is held from a successful open to display_close only.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !asked[0]) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    platform.video_started = true;
    return true;
}

bool create_window(const char* title, int width, int height) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect screen{};
    if (!DisplayState.windowed) {
        // Full screen on the desktop's own mode. The window is made as large
        // as the screen too: without a window manager nobody else resizes it.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        if (SDL_GetDisplayBounds(0, &screen) == 0) {
            x = screen.x;
            y = screen.y;
            width = screen.w;
            height = screen.h;
        }
    } else if (DisplayState.popup_window) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    platform.window = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    return platform.window != nullptr;
}

// The icon the caller set, on the window (the desktop shows it in the task
// bar and the window list); nothing when none was set.
void set_window_icon() {
    if (!DisplayState.icon_pixels) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(DisplayState.icon_pixels), DisplayState.icon_width,
        DisplayState.icon_height, 32, DisplayState.icon_width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(platform.window, icon);  // SDL copies the pixels
    SDL_FreeSurface(icon);
}

// The converter for the window's own format, or null (palette, unknown).
PixelConverter window_converter(Uint32 format) {
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) ||
        SDL_ISPIXELFORMAT_FOURCC(format))
        return nullptr;
    int bits = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    if (!SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha)) return nullptr;
    // Whole bytes per pixel: a 5-5-5 surface counts as 16 bits.
    return select_converter(SDL_BYTESPERPIXEL(format) * 8, red, green, blue);
}

// The first render driver that takes textures in the window's own format, so
// that what the converter wrote reaches the screen as it is; -1 (SDL's
// choice, converting once more) when none does.
int native_render_driver(Uint32 format) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
        for (Uint32 f = 0; f < info.num_texture_formats; ++f)
            if (info.texture_formats[f] == format) return i;
    }
    return -1;
}

bool create_renderer(Uint32 format, int width, int height) {
    Uint32 vsync = DisplayState.wait_for_retrace ? SDL_RENDERER_PRESENTVSYNC : 0;
    platform.renderer = SDL_CreateRenderer(platform.window, native_render_driver(format), vsync);
    if (!platform.renderer) platform.renderer = SDL_CreateRenderer(platform.window, -1, vsync);
    if (!platform.renderer)
        platform.renderer = SDL_CreateRenderer(platform.window, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!platform.renderer) return false;
    // A full-screen picture is scaled smoothly; a window shows it 1:1.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    platform.texture =
        SDL_CreateTexture(platform.renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!platform.texture) return false;
    SDL_SetTextureBlendMode(platform.texture, SDL_BLENDMODE_NONE);
    return true;
}

void start_pacing() {
    SDL_DisplayMode mode{};
    double refresh = 0;
    int index = SDL_GetWindowDisplayIndex(platform.window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0) refresh = mode.refresh_rate;
    SDL_RendererInfo info{};
    bool granted = SDL_GetRendererInfo(platform.renderer, &info) == 0 &&
                   (info.flags & SDL_RENDERER_PRESENTVSYNC);
    pacer_start(platform.pacer, refresh, DisplayState.wait_for_retrace != 0, granted, clock_now());
}

void pace() {
    double until = pacer_after_present(platform.pacer, clock_now());
    double wait = until - clock_now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace

int display_open(const char* title, int width, int height) {
    DisplayState.width = width;
    DisplayState.height = height;
    if (width <= 0 || height <= 0 || !start_video()) return 0;
    // A screen that cannot be shown is refused before anything is asked.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || !window_converter(desktop.format)) return 0;
    if (DisplayState.prompt_enabled == 1) {
        int answer = ask_full_screen(title ? title : "");
        if (answer >= 0) DisplayState.windowed = answer ? 0 : 1;
    }
    if (!create_window(title, width, height)) return 0;
    set_window_icon();
    Uint32 format = SDL_GetWindowPixelFormat(platform.window);
    DisplayState.converter = window_converter(format);
    if (!DisplayState.converter) return 0;
    if (!create_renderer(format, width, height)) return 0;

    SDL_ShowWindow(platform.window);
    SDL_RaiseWindow(platform.window);
    SDL_ShowCursor(platform.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
    SDL_DisableScreenSaver();
    platform.screensaver_held = true;
    platform.visible = true;
    DisplayState.open = 1;
    handle_events();
    start_pacing();
    return 1;
}

int display_update(const uint32_t* pixels) {
    if (!DisplayState.open) return 0;
    handle_events();
    int result = 1;
    if (platform.visible && pixels) {
        void* memory = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(platform.texture, nullptr, &memory, &pitch) != 0) {
            result = 0;
        } else {
            uint8_t* row = static_cast<uint8_t*>(memory);
            for (int r = 0; r < DisplayState.height; ++r, row += pitch)
                DisplayState.converter(pixels + size_t(r) * DisplayState.width, row,
                                       DisplayState.width);
            SDL_UnlockTexture(platform.texture);
            int out_w = 0, out_h = 0;
            SDL_GetRendererOutputSize(platform.renderer, &out_w, &out_h);
            DisplayRect picture = display_fit_rect(out_w, out_h, DisplayState.width, DisplayState.height);
            SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
            SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 255);
            SDL_RenderClear(platform.renderer);
            SDL_RenderCopy(platform.renderer, platform.texture, nullptr, &target);
            SDL_RenderPresent(platform.renderer);
        }
    }
    // Paced even when nothing was shown, so that animations keep their speed.
    pace();
    return result;
}

void display_close() {
    if (platform.texture) SDL_DestroyTexture(platform.texture);
    if (platform.renderer) SDL_DestroyRenderer(platform.renderer);
    if (platform.window) SDL_DestroyWindow(platform.window);
    // Lifts only our own hold on the screen saver: the system's settings were
    // never touched.
    if (platform.screensaver_held) SDL_EnableScreenSaver();
    if (platform.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    bool cursor_shown = platform.cursor_shown;
    platform = SdlPlatform{};
    platform.cursor_shown = cursor_shown;
    DisplayState.open = 0;
    DisplayState.converter = nullptr;
    display_release_keys();
}

void display_show_system_cursor(int show) {
    platform.cursor_shown = show != 0;
    if (platform.video_started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

double display_clock_seconds() { return clock_now(); }
