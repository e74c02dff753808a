// pictures.cpp -- the background and splash pictures, and the splash's timing
//
// With reduced motion the splash appears whole after the black second and
// leaves whole when it would start to thin out.
#include "viewer/pictures.h"

#include <algorithm>
#include <cstring>

#include "content/content.h"
#include "display/display.h"
#include "viewer/viewer.h"

uint32_t BackgroundPicture[picture_pixel_count];
uint32_t SplashPicture[picture_pixel_count];
int dissolve_step = 100;

namespace {

constexpr int first_dissolve_step = 100;
constexpr int last_dissolve_step = 150;

// The splash clock's windows, in seconds since start_time: it condenses until
// 12 s, stays whole until 18 s and thins out until 32 s at the latest. A click
// moves the clock to 20 s, past the condensing and the page's black start.
constexpr double splash_thinning = 18.0;
constexpr double splash_end = 32.0;
constexpr double skip_to = 20.0;

// File pixel p (0..479,999, bottom row first) of a bitmap resource, packed
// as 0x00RRGGBB; pixels the resource does not reach are black.
struct BitmapPixels {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    uint32_t at(int p) const {
        const std::size_t offset = picture_data_offset + 3 * std::size_t(p);
        if (data == nullptr || offset + 2 >= size) return 0;
        return uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 1]) << 8 | data[offset];
    }
};

const ContentResource* built_in(const char* name) {
    static const ContentResource none{name, nullptr, 0};
    const ContentResource* resource = content_find(name);
    return resource != nullptr ? resource : &none;
}

// The background once more, upright in the FrameBuffer's layout, made by the
// decoder: the copy of every frame is then one plain block copy, the cheapest
// way to write all 480,000 pixels.
uint32_t upright_background[picture_pixel_count];

void mirror_background() {
    for (int r = 0; r < picture_height; ++r) {
        const uint32_t* stored = BackgroundPicture + r * picture_width;
        uint32_t* upright = upright_background + r * picture_width;
        for (int x = 0; x < picture_width; ++x) upright[x] = stored[picture_width - 1 - x];
    }
}

double splash_clock() { return timer_seconds() - start_time; }

}  // namespace

void decode_background() {
    const ContentResource* file = built_in("background");
    decode_background_from(file->data, file->size);
}

void decode_background_from(const unsigned char* data, std::size_t size) {
    // Walking the file backwards from its last pixel yields the rows from the
    // top down, each from right to left: the stored layout.
    const BitmapPixels file{data, size};
    for (int i = 0; i < picture_pixel_count; ++i) BackgroundPicture[i] = file.at(picture_pixel_count - 1 - i);
    mirror_background();
}

void draw_background(int x0, int y0) {
    // Only the part of the picture that lands on the frame is copied.
    const long first_row = std::max(0L, -long(y0));
    const long last_row = std::min(long(picture_height) - 1, long(frame_height) - 1 - y0);
    const long first_column = std::max(0L, -long(x0));
    const long last_column = std::min(long(picture_width) - 1, long(frame_width) - 1 - x0);
    if (first_row > last_row || first_column > last_column) return;
    if (x0 == 0 && y0 == 0 && picture_width == frame_width && picture_height == frame_height) {
        std::memcpy(FrameBuffer, upright_background, sizeof upright_background);  // the frame loop's case
        return;
    }
    for (long r = first_row; r <= last_row; ++r)
        std::memcpy(FrameBuffer + (y0 + r) * frame_width + (x0 + first_column),
                    upright_background + r * picture_width + first_column,
                    sizeof(uint32_t) * std::size_t(last_column - first_column + 1));
}

void decode_splash() {
    const ContentResource* file = built_in("splash");
    decode_splash_from(file->data, file->size);
}

void decode_splash_from(const unsigned char* data, std::size_t size) {
    // The backward walk gives every row from right to left; turning each row
    // round leaves the bitmap's rows in reverse order, that is upright.
    const BitmapPixels file{data, size};
    for (int r = 0; r < picture_height; ++r)
        for (int k = 0; k < picture_width; ++k)
            SplashPicture[r * picture_width + k] = file.at((picture_height - 1 - r) * picture_width + k);
}

void splash_dissolve() {
    // A step that divides 800 copies whole columns; other steps slant.
    const int step = std::max(dissolve_step, 1);
    for (int i = 0; i < frame_width * frame_height; i += step) FrameBuffer[i] = SplashPicture[i];
}

void splash_update() {
    // Three independent tests, each on a fresh reading of the clock.
    if (splash_clock() > splash_start_seconds && !splash_done) {
        // A click, Space or Enter skips it, so a reader on the keyboard alone
        // does not wait it out.
        const bool key = (display_key_state(vk_space) & display_key_pressed) != 0 ||
                         (display_key_state(vk_return) & display_key_pressed) != 0;
        const int clicked = key ? 1 : display_left_button();
        // With reduced motion no dots fly in: the splash shows whole at once.
        if (reduced_motion) dissolve_step = 1;
        splash_dissolve();
        if (clicked == 1) {
            start_time = timer_seconds() - skip_to;
            splash_done = true;
        }
    }
    const double condensing = splash_clock();
    if (condensing >= splash_start_seconds && condensing < interface_under_splash_seconds &&
        dissolve_step > 1)
        --dissolve_step;
    const double thinning = splash_clock();
    if (thinning > splash_thinning && thinning < splash_end && !splash_done) {
        if (reduced_motion)
            splash_done = true;  // it leaves whole, without thinning out
        else if (dissolve_step < last_dissolve_step)
            ++dissolve_step;
        else
            splash_done = true;
    }
}

void pictures_reset() {
    std::memset(BackgroundPicture, 0, sizeof BackgroundPicture);
    std::memset(upright_background, 0, sizeof upright_background);
    std::memset(SplashPicture, 0, sizeof SplashPicture);
    dissolve_step = first_dissolve_step;
}
