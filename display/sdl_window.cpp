// sdl_window.cpp -- the display on SDL: the start-up question, a full-screen or
// centred window, frames through a streaming texture in the window's own
// pixel format, and the window's mouse, wheel and keys
//
// Only X11 and Wayland are tried unless SDL_VIDEODRIVER names a driver, and
// each only where the environment names its display: otherwise SDL would fall
// back to its offscreen or dummy drivers and a missing display would look like
// a working one, and a Wayland library asked for a display that is not there
// prints a line of its own.
//
// The window opens at the largest whole-number scale of the frame that fits
// the usable desktop, or on a desktop with less room than the frame at the
// largest size of its aspect that fits; Alt+Enter switches between it and
// full screen. Whole-number scales are sampled nearest, so the frame stays
// sharp and costs no filtering; only a full screen of another aspect or size,
// or a window smaller than the frame, is filtered.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/display_local.h"

namespace {

struct SdlPlatform {
    bool video_started = false;
    bool screensaver_held = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // width x height, the window's pixel format
    int nearest = -1;                // the texture's sampling: 1 nearest, 0 linear, -1 not set
    bool visible = true;             // false while minimized or hidden
    bool cursor_shown = true;
    float wheel_rest = 0;  // a part notch of a fine-grained wheel, kept for the next
    FramePacer pacer{};
};
SdlPlatform platform;

// The last one out shuts SDL down, so nothing of it outlives the program's end.
void quit_sdl() { SDL_Quit(); }

double clock_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- the start-up question ----
//
// Under X11, SDL shows its message box from a forked helper process while the
// program waits for the answer. A terminating signal sent to the program alone
// would leave the helper and its box on the screen: every process forked while
// the question is up therefore asks the kernel to end it when the program ends.

std::atomic<pid_t> question_owner{0};  // the program's pid while the question is up, else 0

// Runs in the child of every fork of the process.
void end_helper_with_program() {
    const pid_t owner = question_owner.load(std::memory_order_relaxed);
    if (owner == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program may have gone between the fork and the call above.
    if (getppid() != owner) _exit(1);
}

// ---- while the question is up ----
//
// The question leaves the program waiting for the reader, and the window
// that follows needs the GL driver, whose loading is most of the renderer's
// start (Mesa's, with LLVM: some 60 ms here). Once SDL has forked the box's
// helper, a thread of the display's own loads that driver, so that the
// renderer finds it loaded and the window comes that much sooner after the
// answer. The thread only loads a library (no X, no SDL), and it is joined
// as soon as the answer is in. Mesa keeps all its drivers in one file under
// several names: its software driver's name loads the driver of any GPU.

struct GlWarmup {
    std::thread thread;
    void* gl = nullptr;  // our own holds on libGL and the driver, dropped at display_close
    void* driver = nullptr;
};
GlWarmup gl_warmup;

// Where Mesa's loader looks first: LIBGL_DRIVERS_PATH, else the dri folder
// beside the system's libGL.
std::string gl_driver_path() {
    const char* paths = std::getenv("LIBGL_DRIVERS_PATH");
    std::string folder;
    if (paths && paths[0]) {
        folder.assign(paths, std::strcspn(paths, ":"));
    } else {
        gl_warmup.gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        char origin[4096] = {};
        if (!gl_warmup.gl || dlinfo(gl_warmup.gl, RTLD_DI_ORIGIN, origin) != 0) return {};
        folder = std::string(origin) + "/dri";
    }
    return folder.empty() ? folder : folder + "/swrast_dri.so";
}

void warm_gl_driver() {
    const std::string path = gl_driver_path();
    if (!path.empty()) gl_warmup.driver = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Runs in the program after each fork it makes.
void question_helper_forked() {
    if (question_owner.load(std::memory_order_relaxed) != getpid() || gl_warmup.thread.joinable() ||
        gl_warmup.gl)
        return;
    try {
        gl_warmup.thread = std::thread(warm_gl_driver);
    } catch (const std::system_error&) {}
}

void join_gl_warmup() {
    if (gl_warmup.thread.joinable()) gl_warmup.thread.join();
}

void watch_question_helpers() {
    static const bool registered =
        pthread_atfork(nullptr, question_helper_forked, end_helper_with_program) == 0;
    (void)registered;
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
    watch_question_helpers();
    question_owner.store(getpid(), std::memory_order_relaxed);
    const int shown = SDL_ShowMessageBox(&box, &answer);
    question_owner.store(0, std::memory_order_relaxed);
    join_gl_warmup();
    if (shown != 0) return -1;
    return answer == 1 ? 1 : 0;
}

// ---- keys, wheel and mouse ----

// Keypad keys count as their main-block twins: with Num Lock on its digits
// are digits, with it off its keys are the navigation keys printed on them.
int virtual_key(const SDL_Keysym& key) {
    const SDL_Scancode code = key.scancode;
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return vk_0 + 1 + (code - SDL_SCANCODE_1);
    if (code == SDL_SCANCODE_0) return vk_0;
    if (key.mod & KMOD_NUM) {
        if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
            return vk_0 + 1 + (code - SDL_SCANCODE_KP_1);
        if (code == SDL_SCANCODE_KP_0) return vk_0;
    }
    switch (code) {
    case SDL_SCANCODE_ESCAPE: return vk_escape;
    case SDL_SCANCODE_SPACE: return vk_space;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return vk_shift;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return vk_page_up;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return vk_page_down;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return vk_end;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return vk_home;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return vk_up;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return vk_down;
    case SDL_SCANCODE_BACKSPACE: return vk_back;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return vk_return;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return vk_control;
    case SDL_SCANCODE_P: return vk_p;
    default:
        if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return vk_f1 + (code - SDL_SCANCODE_F1);
        return 0;
    }
}

// The letters read with Ctrl go by the character the layout puts on the key,
// so Ctrl+F is F on any keyboard.
int letter_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_c: return vk_c;
    case SDLK_f: return vk_f;
    default: return 0;
    }
}

// A key goes up as the key it went down as, even when Num Lock changed in
// between: a keypad key never stays down.
int key_went_down_as[SDL_NUM_SCANCODES] = {};

int virtual_key_event(const SDL_Keysym& key, bool down) {
    if (key.scancode < 0 || key.scancode >= SDL_NUM_SCANCODES) return 0;
    int& as = key_went_down_as[key.scancode];
    if (down) return as = virtual_key(key);
    const int vk = as != 0 ? as : virtual_key(key);
    as = 0;
    return vk;
}

void record_mouse(int window_x, int window_y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(platform.window, &w, &h);
    DisplayRect picture = display_fit_rect(w, h, DisplayState.width, DisplayState.height);
    display_map_point(picture, DisplayState.width, DisplayState.height, window_x, window_y,
                      &DisplayState.mouse_x, &DisplayState.mouse_y);
}

// Whole notches, positive towards the top of the page; a fine-grained wheel's
// small turns add up to notches.
void record_wheel(const SDL_MouseWheelEvent& wheel) {
    platform.wheel_rest += wheel.preciseY;
    const float steps = std::trunc(platform.wheel_rest);
    platform.wheel_rest -= steps;
    if (steps != 0) display_wheel_event(int(steps));
}

void toggle_full_screen();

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
            const SDL_Keysym& key = event.key.keysym;
            bool down = event.type == SDL_KEYDOWN;
            // Either Shift key: held while the event's modifiers still say so.
            if (key.scancode == SDL_SCANCODE_LSHIFT || key.scancode == SDL_SCANCODE_RSHIFT)
                down = (key.mod & KMOD_SHIFT) != 0;
            if (key.scancode == SDL_SCANCODE_LCTRL || key.scancode == SDL_SCANCODE_RCTRL)
                down = (key.mod & KMOD_CTRL) != 0;
            const bool key_down = event.type == SDL_KEYDOWN;
            int vk = letter_key(key.sym) ? letter_key(key.sym) : virtual_key_event(key, key_down);
            // Alt+Enter belongs to the window: it is no Enter for the viewer.
            if (vk == vk_return && down && (key.mod & KMOD_ALT)) vk = 0;
            display_key_event(vk, down);
            if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                if (key.scancode == SDL_SCANCODE_ESCAPE) close_requested();
                if ((key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) &&
                    (key.mod & KMOD_ALT))
                    toggle_full_screen();
            }
            break;
        }
        case SDL_TEXTINPUT:
            // Keys held with Ctrl type nothing, whatever the platform sends.
            if (!(SDL_GetModState() & KMOD_CTRL)) display_text_event(event.text.text);
            break;
        case SDL_MOUSEWHEEL: record_wheel(event.wheel); break;
        case SDL_MOUSEMOTION: record_mouse(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int down = event.type == SDL_MOUSEBUTTONDOWN;
            record_mouse(event.button.x, event.button.y);
            if (event.button.button == SDL_BUTTON_LEFT) display_button_event(display_button_left, down);
            if (event.button.button == SDL_BUTTON_RIGHT) display_button_event(display_button_right, down);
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

// ---- opening ----

// The video drivers whose display the environment names, in the order tried.
std::string named_video_drivers() {
    std::string drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && x11[0]) drivers = "x11";
    if (wayland && wayland[0]) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

// What the environment says about the display, for the failure message.
std::string display_names() {
    std::string names;
    for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (!value || !value[0]) continue;
        if (!names.empty()) names += ", ";
        names += std::string(variable) + "=" + value;
    }
    return names;
}

bool start_video() {
    if (platform.video_started) return true;
    // Ctrl+C and a terminating signal keep ending the process even while
    // close requests are ignored.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver is held from a successful open to display_close only.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !asked[0]) {
        const std::string drivers = named_video_drivers();
        if (drivers.empty())
            return display_fail("no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        display_fail("no display to open: %s (%s)", display_names().c_str(), SDL_GetError());
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) quit_sdl();
        return false;
    }
    platform.video_started = true;
    return true;
}

// ---- a display that goes away ----
//
// When the X server's connection breaks (the server ends, the session logs
// out) Xlib calls its I/O error handler and ends the process through exit()
// as soon as the handler returns; nothing can draw again. Ours ends it as for
// a display that could not be opened: one line and exit code -1, and exit's
// handlers stop the music on the way out. The same holds from the moment the
// video starts, the start-up question included: the question's helper
// process inherits the handler and leaves quietly, and the program, whose
// own connection broke with the helper's, says it once.
//
// Another program may destroy the reader's window (xdotool windowclose): the
// server then answers the next request on it with BadWindow (or a GLX
// drawable error naming the window), which Xlib's default handler prints as
// a dump before ending the process. That too is the display lost. Other
// errors go on to the handler that was there before ours.
//
// Xlib is the one SDL loaded: it is looked up, never loaded here (its types
// come with SDL's window-system header).

using SetXIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetXErrorHandler = XErrorHandler (*)(XErrorHandler);
SetXIoErrorHandler set_x_io_error_handler = nullptr;
XIOErrorHandler previous_x_io_error_handler = nullptr;
SetXErrorHandler set_x_error_handler = nullptr;
XErrorHandler previous_x_error_handler = nullptr;
std::atomic<unsigned long> reader_window_xid{0};  // the window's XID once it exists, else 0

// True in the question's helper process, which shares the handlers.
bool in_question_helper() {
    const pid_t owner = question_owner.load(std::memory_order_relaxed);
    return owner != 0 && owner != getpid();
}

int display_lost(Display*) {
    if (in_question_helper()) _exit(1);
    std::fprintf(stderr, "%s: lost the display: the X server of %s closed the connection\n",
                 program_invocation_short_name, display_names().c_str());
    std::exit(-1);
}

int display_error(Display* display, XErrorEvent* error) {
    const unsigned long window = reader_window_xid.load(std::memory_order_relaxed);
    const bool window_gone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                             (window != 0 && error->resourceid == window);
    if (!window_gone) return previous_x_error_handler ? previous_x_error_handler(display, error) : 0;
    if (in_question_helper()) _exit(1);
    std::fprintf(stderr,
                 "%s: lost the display: the window on %s was closed by another program (X error %d on "
                 "request %d)\n",
                 program_invocation_short_name, display_names().c_str(), error->error_code,
                 error->request_code);
    std::exit(-1);
}

void watch_x_connection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || set_x_io_error_handler) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    set_x_io_error_handler = reinterpret_cast<SetXIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    set_x_error_handler = reinterpret_cast<SetXErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    dlclose(xlib);  // SDL keeps it loaded until the video ends
    if (set_x_io_error_handler) previous_x_io_error_handler = set_x_io_error_handler(display_lost);
    if (set_x_error_handler) previous_x_error_handler = set_x_error_handler(display_error);
}

// The window's XID, so that an error naming it is known for the window's.
void watch_x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (set_x_error_handler && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        reader_window_xid.store(info.info.x11.window, std::memory_order_relaxed);
}

void unwatch_x_connection() {
    if (set_x_io_error_handler) set_x_io_error_handler(previous_x_io_error_handler);
    if (set_x_error_handler) set_x_error_handler(previous_x_error_handler);
    set_x_io_error_handler = nullptr;
    previous_x_io_error_handler = nullptr;
    set_x_error_handler = nullptr;
    previous_x_error_handler = nullptr;
    reader_window_xid.store(0, std::memory_order_relaxed);
}

// ---- Mesa's drivers under the leak checker ----

std::atomic<bool> leak_checker_present{false};  // set by the leak checker's options hook

// Keeps every loaded Mesa DRI driver ("*_dri.so") loaded to the end of the
// process, so that the leak checker sees its memory and names its frames.
// The names are gathered first: the loader is not to be entered again from
// inside its own walk.
void keep_gl_drivers_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so")
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// ---- the window's size and place ----

int window_display() {
    int display = platform.window ? SDL_GetWindowDisplayIndex(platform.window) : 0;
    return display >= 0 ? display : 0;
}

// The desktop less its panels and docks, or the whole screen where the
// system does not say.
SDL_Rect usable_desktop(int display) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0) return area;
    if (SDL_GetDisplayBounds(display, &area) == 0) return area;
    return SDL_Rect{0, 0, DisplayState.width, DisplayState.height};
}

// The windowed display: the largest whole-number scale of the frame that fits
// the usable desktop with the window's decorations (known once it is shown),
// centred. A desktop with less room than the frame itself gets the largest
// window of the frame's aspect that fits (the picture then filtered), so the
// whole frame, the leave mark included, stays on the screen.
SDL_Rect window_place() {
    const SDL_Rect area = usable_desktop(window_display());
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!platform.window || SDL_GetWindowBordersSize(platform.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int room_w = area.w - left - right, room_h = area.h - top - bottom;
    const int scale = display_window_scale(room_w, room_h, DisplayState.width, DisplayState.height);
    int w = DisplayState.width * scale, h = DisplayState.height * scale;
    if (w > room_w || h > room_h) {
        const DisplayRect fit = display_fit_rect(room_w, room_h, DisplayState.width, DisplayState.height);
        if (fit.w > 0 && fit.h > 0) w = fit.w, h = fit.h;
    }
    return {area.x + left + display_window_offset(room_w, w), area.y + top + display_window_offset(room_h, h),
            w, h};
}

void place_window() {
    const SDL_Rect place = window_place();
    SDL_SetWindowSize(platform.window, place.w, place.h);
    SDL_SetWindowPosition(platform.window, place.x, place.y);
}

bool window_decorated() {
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(platform.window, &top, &left, &bottom, &right) == 0 &&
           top + left + bottom + right > 0;
}

// Full screen on the desktop's own mode. The window is made as large as the
// screen too: without a window manager nobody else resizes it.
void cover_screen() {
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(window_display(), &screen) != 0) return;
    SDL_SetWindowPosition(platform.window, screen.x, screen.y);
    SDL_SetWindowSize(platform.window, screen.w, screen.h);
}

bool create_window(const char* title) {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!DisplayState.windowed)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    else if (DisplayState.popup_window)
        flags |= SDL_WINDOW_BORDERLESS;
    const SDL_Rect place = window_place();
    platform.window = SDL_CreateWindow(title ? title : "", place.x, place.y, place.w, place.h, flags);
    if (!platform.window) return false;
    if (!DisplayState.windowed) cover_screen();
    return true;
}

// The mouse where it is now, after the picture moved under it.
void record_mouse_now() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    record_mouse(x, y);
}

void toggle_full_screen() {
    if (!platform.window) return;
    if (DisplayState.windowed) {
        SDL_SetWindowBordered(platform.window, SDL_FALSE);
        cover_screen();
        SDL_SetWindowFullscreen(platform.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        DisplayState.windowed = 0;
    } else {
        SDL_SetWindowFullscreen(platform.window, 0);
        SDL_SetWindowBordered(platform.window, DisplayState.popup_window ? SDL_FALSE : SDL_TRUE);
        DisplayState.windowed = 1;
        place_window();
    }
    record_mouse_now();
}

// "RGB565" for SDL_PIXELFORMAT_RGB565; "UNKNOWN" for a palette X11 does not describe.
const char* format_name(Uint32 format) {
    const char* name = SDL_GetPixelFormatName(format);
    const char prefix[] = "SDL_PIXELFORMAT_";
    return std::strncmp(name, prefix, sizeof prefix - 1) == 0 ? name + sizeof prefix - 1 : name;
}

// The icon the caller set, on the window (the desktop shows it in the task
// bar and the window list); nothing when none was set.
void set_window_icon() {
    if (!DisplayState.icon_pixels) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(DisplayState.icon_pixels), DisplayState.icon_width, DisplayState.icon_height,
        32, DisplayState.icon_width * 4, SDL_PIXELFORMAT_ARGB8888);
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
    bool granted =
        SDL_GetRendererInfo(platform.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    pacer_start(platform.pacer, refresh, DisplayState.wait_for_retrace != 0, granted, clock_now());
}

void pace() {
    double until = pacer_after_present(platform.pacer, clock_now());
    double wait = until - clock_now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

// The frame into the texture, converted row by row; a screen in the frame's
// own format takes it as it is, which saves a copy of every pixel.
bool upload(const uint32_t* pixels) {
    if (DisplayState.converter == convert_xrgb32)
        return SDL_UpdateTexture(platform.texture, nullptr, pixels, DisplayState.width * 4) == 0;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(platform.texture, nullptr, &memory, &pitch) != 0) return false;
    uint8_t* row = static_cast<uint8_t*>(memory);
    for (int r = 0; r < DisplayState.height; ++r, row += pitch)
        DisplayState.converter(pixels + size_t(r) * DisplayState.width, row, DisplayState.width);
    SDL_UnlockTexture(platform.texture);
    return true;
}

}  // namespace

int display_open(const char* title, int width, int height) {
    if (DisplayState.open) display_close();
    DisplayState.failure.clear();
    DisplayState.width = width;
    DisplayState.height = height;
    if (width <= 0 || height <= 0) return display_fail("no frame of %d x %d pixels to show", width, height);
    if (!start_video()) return 0;
    // from here on a broken connection is the display lost, the question's time included
    watch_x_connection();
    // A failed open releases what it made, SDL itself included.
    auto failed = [] {
        std::string why = DisplayState.failure;
        display_close();
        DisplayState.failure = why;
        return 0;
    };
    // A screen that cannot be shown is refused before anything is asked.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        display_fail("no screen to show on: %s", SDL_GetError());
        return failed();
    }
    if (!window_converter(desktop.format)) {
        display_fail(
            "the screen's pixel format cannot be shown (%s): it needs 15, 16, 24 or 32 "
            "bits per pixel without a palette",
            format_name(desktop.format));
        return failed();
    }
    if (DisplayState.prompt_enabled == 1) {
        int answer = ask_full_screen(title ? title : "");
        if (answer >= 0) DisplayState.windowed = answer ? 0 : 1;
    }
    if (!create_window(title)) {
        display_fail("cannot make a window: %s", SDL_GetError());
        return failed();
    }
    set_window_icon();
    Uint32 format = SDL_GetWindowPixelFormat(platform.window);
    DisplayState.converter = window_converter(format);
    if (!DisplayState.converter) {
        display_fail("the window's pixel format cannot be shown (%s)", format_name(format));
        return failed();
    }
    if (!create_renderer(format, width, height)) {
        display_fail("cannot draw into the window: %s", SDL_GetError());
        return failed();
    }

    SDL_ShowWindow(platform.window);
    // A window manager's decorations are known once the window is shown.
    if (DisplayState.windowed && window_decorated()) place_window();
    SDL_RaiseWindow(platform.window);
    SDL_StartTextInput();  // typed text for the find line
    SDL_ShowCursor(platform.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
    SDL_DisableScreenSaver();
    platform.screensaver_held = true;
    platform.visible = true;
    DisplayState.open = 1;
    watch_x_window(platform.window);
    handle_events();
    start_pacing();
    return 1;
}

int display_update(const uint32_t* pixels) {
    if (!DisplayState.open) return 0;
    display_input_frame_start();
    handle_events();
    int result = 1;
    if (platform.visible && pixels) {
        if (!upload(pixels)) {
            result = 0;
        } else {
            int out_w = 0, out_h = 0;
            SDL_GetRendererOutputSize(platform.renderer, &out_w, &out_h);
            DisplayRect picture = display_fit_rect(out_w, out_h, DisplayState.width, DisplayState.height);
            SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
            // Filtering is only for a picture that no whole number scales.
            const int nearest = display_whole_scale(picture, DisplayState.width, DisplayState.height);
            if (nearest != platform.nearest) {
                SDL_SetTextureScaleMode(platform.texture,
                                        nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
                platform.nearest = nearest;
            }
            // Only bars need clearing: a picture that covers the output
            // overwrites every pixel, and a clear is one more pass over them.
            if (picture.w != out_w || picture.h != out_h) {
                SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 255);
                SDL_RenderClear(platform.renderer);
            }
            SDL_RenderCopy(platform.renderer, platform.texture, nullptr, &target);
            SDL_RenderPresent(platform.renderer);
        }
    }
    // Paced even when nothing was shown, so that animations keep their speed.
    pace();
    return result;
}

void display_close() {
    if (platform.renderer && leak_checker_present.load(std::memory_order_relaxed)) keep_gl_drivers_loaded();
    if (platform.texture) SDL_DestroyTexture(platform.texture);
    if (platform.renderer) SDL_DestroyRenderer(platform.renderer);
    if (platform.window) SDL_DestroyWindow(platform.window);
    // Lifts only our own hold on the screen saver: the system's settings were
    // never touched.
    if (platform.screensaver_held) SDL_EnableScreenSaver();
    unwatch_x_connection();
    if (platform.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) quit_sdl();
    join_gl_warmup();
    for (void* library : {gl_warmup.driver, gl_warmup.gl})
        if (library) dlclose(library);
    gl_warmup.driver = gl_warmup.gl = nullptr;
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

void display_copy_text(const char* utf8) {
    if (platform.video_started && utf8) SDL_SetClipboardText(utf8);
}

// ---- the leak checker ----
//
// A sanitizer build's leak checker asks for its options when the process
// starts and for its suppressions at exit; a plain build never calls either.
// Two libraries keep memory that no program can release:
//   - D-Bus: SDL's video opens a connection and closes it at SDL_Quit, but
//     the library keeps the connection's first read buffer;
//   - Mesa's DRI drivers (swrast_dri.so under Xvfb): the GL loader unloads
//     the driver when the window's GL context goes, and a few blocks that
//     only the driver's globals pointed to are left. The driver stays loaded
//     under the leak checker (see display_close), so its frames carry its
//     name and the suppression can match them.
extern "C" const char* __lsan_default_options() {
    leak_checker_present.store(true, std::memory_order_relaxed);
    return "";
}
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }
