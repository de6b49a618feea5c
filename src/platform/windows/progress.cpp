// The progress of a conversion on Windows: a small window with the log's
// name and a progress bar, drawn when the shared pacing says. It runs on the
// conversion's own thread: its messages are handled at each redraw, between
// chunks, often enough for it to paint and to be moved. It has no close
// button and ignores Alt+F4, since stopping halfway is not offered.
#include "platform/platform.h"
#include "platform/progress_display.h"

#include <cstdint>

namespace {

constexpr char WINDOW_CLASS[] = "AlbinateProgress";
constexpr char TITLE[] = "Convirtiendo el log";
constexpr int BAR_STEPS = 1000;  // the bar's range; a log may exceed what 32 bits count

// The layout in pixels at 96 dots per inch, scaled to the screen's.
constexpr int MARGIN = 12;
constexpr int INNER_WIDTH = 360;
constexpr int NAME_HEIGHT = 20;
constexpr int GAP = 8;
constexpr int BAR_HEIGHT = 18;

struct Progress {
    std::uint64_t total = 0;  // 0 when the size is not known
    HWND window = nullptr;
    HWND bar = nullptr;
    HFONT font = nullptr;
};

Progress progress;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CLOSE) {
        return 0;  // the conversion goes on; the window goes when it ends
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

bool register_class()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = WINDOW_CLASS;
        registered = RegisterClassExA(&window_class) != 0;
    }
    return registered;
}

int screen_dpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

// The font the system uses for message boxes, or null for the default one.
HFONT message_font()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) == 0) {
        return nullptr;
    }
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

HWND add_child(HWND parent, const char* window_class, const char* text, DWORD style, int x, int y,
               int width, int height)
{
    HWND child = CreateWindowExA(0, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y,
                                 width, height, parent, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    if (child != nullptr && progress.font != nullptr) {
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(progress.font), FALSE);
    }
    return child;
}

// The frame: a caption without a close button, in the middle of the screen,
// around a client area of the given size.
HWND make_frame(int client_width, int client_height)
{
    constexpr DWORD STYLE = WS_OVERLAPPED | WS_CAPTION;
    RECT frame{0, 0, client_width, client_height};
    AdjustWindowRectEx(&frame, STYLE, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    return CreateWindowExA(WS_EX_DLGMODALFRAME, WINDOW_CLASS, TITLE, STYLE,
                           (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The log's name above the bar. Without a size the bar only shows that the
// work goes on.
void add_contents(const char* name, int dpi)
{
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    progress.font = message_font();
    add_child(progress.window, "STATIC", name,
              SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, scale(MARGIN), scale(MARGIN),
              scale(INNER_WIDTH), scale(NAME_HEIGHT));
    const DWORD bar_style = progress.total > 0 ? 0 : PBS_MARQUEE;
    progress.bar = add_child(progress.window, PROGRESS_CLASSA, nullptr, bar_style, scale(MARGIN),
                             scale(MARGIN + NAME_HEIGHT + GAP), scale(INNER_WIDTH),
                             scale(BAR_HEIGHT));
    if (progress.total > 0) {
        SendMessageA(progress.bar, PBM_SETRANGE32, 0, BAR_STEPS);
    } else {
        SendMessageA(progress.bar, PBM_SETMARQUEE, TRUE, 0);
    }
}

// Puts the window up. False when the system would not make it.
bool open_window(const ProgressState& state)
{
    progress.total = state.total;
    if (!register_class()) {
        return false;
    }
    const int dpi = screen_dpi();
    progress.window = make_frame(MulDiv(2 * MARGIN + INNER_WIDTH, dpi, 96),
                                 MulDiv(2 * MARGIN + NAME_HEIGHT + GAP + BAR_HEIGHT, dpi, 96));
    if (progress.window == nullptr) {
        return false;
    }
    add_contents(state.name, dpi);
    ShowWindow(progress.window, SW_SHOWNORMAL);
    UpdateWindow(progress.window);
    return true;
}

void close_window()
{
    DestroyWindow(progress.window);
    progress.window = nullptr;
    progress.bar = nullptr;
    if (progress.font != nullptr) {
        DeleteObject(progress.font);
        progress.font = nullptr;
    }
}

// Handles whatever the window has been sent: painting, moving, the bar's
// animation.
void pump_messages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void move_bar(std::uint64_t bytes_read)
{
    if (progress.total == 0) {
        return;
    }
    const std::uint64_t done = bytes_read < progress.total ? bytes_read : progress.total;
    const auto position = static_cast<WPARAM>(done * BAR_STEPS / progress.total);
    SendMessageA(progress.bar, PBM_SETPOS, position, 0);
}

}  // namespace

bool draw_progress(const ProgressState& state)
{
    if (progress.window == nullptr && !open_window(state)) {
        return false;
    }
    move_bar(state.done);
    pump_messages();
    return true;
}

void remove_progress()
{
    close_window();
    pump_messages();  // the window leaves the screen before the message comes
}
