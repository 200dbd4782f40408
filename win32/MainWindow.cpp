/*
 * Creates the hidden main window, its controls and the flow behind them, and routes the window's
 * messages to the flow and the controls. The constructor's initialisers run in the header's member
 * order: controls_ needs window_ and dpi_, and log_ and progress_ are looked up in controls_. The
 * window procedure is installed only after construction. The destructor takes it away again, so
 * messages sent while the window is destroyed never reach a half-destroyed object. The same object
 * serves as the view and as the settings controls that form/ drives.
 */
#include "win32/MainWindow.h"

#include "win32/AccessibleNames.h"
#include "win32/Dpi.h"
#include "win32/WideText.h"

#include "form/Texts.h"

#include <stdexcept>
#include <string>

namespace win32 {
namespace {

constexpr const wchar_t* WindowClassName = L"VeltraneWindow";
constexpr DWORD WindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = WS_EX_CONTROLPARENT;
// Timer2: once, after form::FocusDelay, the log takes the focus.
constexpr UINT_PTR FocusTimer = 2;

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW; // each window sets its own at once
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // The program's first icon resource; a program without one gets the system's.
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = WindowClassName;
    // A second registration of the same class fails; its result is not checked, and
    // CreateWindowExW then uses the class that is already registered.
    RegisterClassExW(&windowClass);
}

// The outer size whose client area is the layout's, at dpi.
SIZE outerSize(UINT dpi) {
    RECT rect{0, 0, scaled(form::ClientSize.width, dpi), scaled(form::ClientSize.height, dpi)};
    // Grows the client rectangle by the caption and frame at this DPI; FALSE means the window has
    // no menu.
    AdjustWindowRectExForDpi(&rect, WindowStyle, FALSE, WindowExStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

WindowHandle createWindow() {
    registerWindowClass();
    const std::wstring caption = wide(form::text::WindowCaption);
    // The size is zero and WS_VISIBLE is absent: centre gives the real size, and the window stays
    // hidden until the program shows it.
    WindowHandle window(CreateWindowExW(WindowExStyle, WindowClassName, caption.c_str(),
                                        WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window) {
        throw std::runtime_error("the main window cannot be made");
    }
    return window;
}

// The window centred on its monitor's work area, frame included, at its size for dpi.
void centre(HWND window, UINT dpi) {
    const SIZE size = outerSize(dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // With a work area from 0 to 1920 and a window 800 wide, x is (1920 - 800) / 2 = 560. A window
    // larger than the work area gets a negative offset and overhangs it on both sides.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void showError(HWND owner, std::string_view message) {
    const std::wstring text = wide(message);
    const std::wstring caption = wide(form::text::WindowCaption);
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

MainWindow::MainWindow(const form::WindowSeams& seams)
    : window_(createWindow())
    , dpi_(GetDpiForWindow(window_.get()))
    , controls_(window_.get(), dpi_)
    , log_(control("Memo1"))
    , progress_(control("ProgressBar1"))
    , flow_(*this, seams) {
    nameControls(controls_);
    centre(window_.get(), dpi_);
    // The object pointer is stored before the procedure is installed, so the first message the
    // procedure sees already finds self.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
    // A one-shot timer: its WM_TIMER handler kills it before the log takes the focus.
    SetTimer(window_.get(), FocusTimer, static_cast<UINT>(form::FocusDelay.count()), nullptr);
    // The flow fills the settings controls with their defaults only once every control exists and
    // is named.
    flow_.resetToDefaults();
}

MainWindow::~MainWindow() {
    // Nothing reaches this object once it is going.
    SetWindowLongPtrW(window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
}

void MainWindow::created() {
    flow_.bindHidLibrary();
}

HWND MainWindow::control(std::string_view name) const {
    return controls_[form::rowNamed(name)];
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* const self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // This is null until the constructor stores the pointer.
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // No exception may cross the system's frames: the operator is told, and the window goes on.
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        showError(window, error.what());
    } catch (...) {
        // A non-standard exception carries no text, so the box shows an empty message.
        showError(window, "");
    }
    return 0;
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND const window = window_.get();
    switch (message) {
    case WM_COMMAND:
        // Only clicks reach the flow. Enter from IsDialogMessageW sends IDOK (1), which lies below
        // the first control id, so rowOf yields nothing and the command is ignored.
        if (HIWORD(wParam) == BN_CLICKED) {
            if (const auto row = FormControls::rowOf(LOWORD(wParam))) {
                clicked(*row);
            }
        }
        return 0;
    case WM_NOTIFY: {
        const auto* const header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == TCN_SELCHANGE) {
            // idFrom is the id that idOf gave the page control, so the row found is the page
            // control's own row.
            if (const auto row = FormControls::rowOf(static_cast<int>(header->idFrom))) {
                controls_.showSelectedPage(*row);
            }
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == FocusTimer) {
            KillTimer(window, FocusTimer);
            focusLog();
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_ = GetFocus();
        } else if (focus_ && IsChild(window, focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        // HIWORD is the new vertical DPI, and lParam points at the rectangle that the system
        // suggests for that DPI.
        changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // The window is only hidden here, not destroyed; window_ destroys it when MainWindow goes.
        // The HID library is let go before the loop ends.
        flow_.releaseHidLibrary();
        ShowWindow(window, SW_HIDE);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::clicked(std::size_t row) {
    const std::string& name = form::formLayout()[row].name;
    if (name == "ButtonDefault") {
        flow_.resetToDefaults();
    } else if (name == "ButtonDownload") {
        flow_.download();
    } else if (name == "ButtonLoad") {
        flow_.load();
    } else if (name == "ButtonStop") {
        flow_.clear();
    } else if (form::formLayout()[row].kind == form::ControlKind::RadioButton) {
        keepRadioTabStops(row);
    }
}

void MainWindow::changeDpi(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is resized first; place() then makes fonts for the new DPI and lays each control
    // out again.
    controls_.place(dpi);
}

// The checked button of a radio pair is the pair's one tab stop, as Tab finds it.
void MainWindow::keepRadioTabStops(std::size_t row) {
    const auto& rows = form::formLayout();
    // Each radio button under the same parent row is updated. If none is checked, none keeps a tab
    // stop.
    for (std::size_t sibling = 0; sibling < rows.size(); ++sibling) {
        if (rows[sibling].kind == form::ControlKind::RadioButton &&
            rows[sibling].parentRow == rows[row].parentRow) {
            HWND const button = controls_[sibling];
            const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
            SetWindowLongPtrW(button, GWL_STYLE,
                              checked(sibling) ? style | WS_TABSTOP : style & ~WS_TABSTOP);
        }
    }
}

void MainWindow::appendLogLine(std::string_view line) {
    // Lines stand apart by a line break; the newest is scrolled into view, wherever the log was.
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(log_));
    // For an empty log, end is 0 and no line break is added. For a log holding "abc", the caret
    // goes to 3 and "\r\n" plus the line is inserted there; FALSE means the insertion cannot be
    // undone.
    const std::wstring text = (end > 0 ? L"\r\n" : L"") + wide(line);
    SendMessageW(log_, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(log_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(log_, EM_SCROLLCARET, 0, 0);
    // The window handles no messages during a transfer: the line is painted now.
    UpdateWindow(log_);
}

void MainWindow::clearLog() {
    SetWindowTextW(log_, L"");
}

void MainWindow::focusLog() {
    SetFocus(log_);
    // Recorded so that WM_ACTIVATE gives the focus back to the log after the window is left.
    focus_ = log_;
}

void MainWindow::showProgress() {
    // The bar is reset to 0 before it is shown, so a new transfer starts empty.
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    ShowWindow(progress_, SW_SHOW);
    UpdateWindow(progress_);
}

void MainWindow::stepProgress() {
    SendMessageW(progress_, PBM_DELTAPOS, form::ProgressStep, 0);
    UpdateWindow(progress_);
}

void MainWindow::hideProgress() {
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    ShowWindow(progress_, SW_HIDE);
}

void MainWindow::showSettings(const config::Settings& settings) {
    form::showSettings(*this, settings);
}

config::Settings MainWindow::readSettings() {
    return form::readSettings(*this);
}

void MainWindow::showInformation(std::string_view title, std::string_view text) {
    const std::wstring caption = wide(title);
    const std::wstring message = wide(text);
    MessageBoxW(window_.get(), message.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

bool MainWindow::checked(std::size_t row) const {
    return SendMessageW(controls_[row], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::setChecked(std::size_t row, bool checked) {
    // Only this button: form::showSettings clears a radio button's partner itself.
    SendMessageW(controls_[row], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (form::formLayout()[row].kind == form::ControlKind::RadioButton) {
        keepRadioTabStops(row);
    }
}

int MainWindow::selectedIndex(std::size_t row) const {
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
    return static_cast<int>(SendMessageW(controls_[row], CB_GETCURSEL, 0, 0));
}

void MainWindow::select(std::size_t row, int index) {
    SendMessageW(controls_[row], CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::u16string MainWindow::text(std::size_t row) const {
    const std::wstring text = windowText(controls_[row]);
    // On Windows wchar_t holds UTF-16 units, so each unit carries over to char16_t unchanged.
    return {text.begin(), text.end()};
}

void MainWindow::setText(std::size_t row, std::u16string_view text) {
    const std::wstring wideText(text.begin(), text.end());
    SetWindowTextW(controls_[row], wideText.c_str());
}

void initCommonControls() {
    const INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

int runMessageLoop(HWND window) {
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A message that IsDialogMessageW handles, such as Tab or an Alt mnemonic, is neither
        // translated nor dispatched again.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // This is the code that was given to PostQuitMessage, which is 0 when the window is closed.
    return static_cast<int>(message.wParam);
}

} // namespace win32
