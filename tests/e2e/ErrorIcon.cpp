#include "tests/e2e/ErrorIcon.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/win32/UniqueAny.h"
#include "tests/e2e/WindowContent.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr DWORD PaintPollMs = 50;

using Pixels = std::vector<COLORREF>;

// What a w by h area of a device context shows, top row first.
[[nodiscard]] Pixels ReadPixels(HDC source, int x, int y, int w, int h) {
  const UniqueHDc memory(CreateCompatibleDC(source));
  const UniqueHBitmap bitmap(CreateCompatibleBitmap(source, w, h));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, w, h, source, x, y, SRCCOPY);
  SelectObject(memory.get(), previous);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = w;
  format.bmiHeader.biHeight = -h;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  Pixels pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(h), pixels.data(), &format, DIB_RGB_COLORS);
  return pixels;
}

// A system icon drawn at the top left of a w by h area of one colour.
[[nodiscard]] Pixels RenderIcon(const wchar_t* icon, COLORREF background, int w, int h) {
  const UniqueScreenDc screen(GetDC(nullptr));
  const UniqueHDc memory(CreateCompatibleDC(screen.get()));
  const UniqueHBitmap bitmap(CreateCompatibleBitmap(screen.get(), w, h));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  {
    const UniqueHBrush brush(CreateSolidBrush(background));
    const RECT area{0, 0, w, h};
    FillRect(memory.get(), &area, brush.get());
  }
  DrawIconEx(memory.get(), 0, 0, LoadIconW(nullptr, icon), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
  Pixels pixels = ReadPixels(memory.get(), 0, 0, w, h);
  // The bitmap leaves the context before either is deleted.
  SelectObject(memory.get(), previous);
  return pixels;
}

[[nodiscard]] unsigned long Distance(const Pixels& a, const Pixels& b) {
  unsigned long distance = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int left = static_cast<int>((a[i] >> shift) & 0xFF);
      const int right = static_cast<int>((b[i] >> shift) & 0xFF);
      distance += static_cast<unsigned long>(left > right ? left - right : right - left);
    }
  }
  return distance;
}

// Compares what the icon control shows on the screen with each of the system
// icons a message box can show; true when the error icon is the closest.
[[nodiscard]] std::optional<bool> ShowsErrorIconOnScreen(HWND icon) {
  RECT bounds{};
  GetWindowRect(icon, &bounds);
  const int w = bounds.right - bounds.left;
  const int h = bounds.bottom - bounds.top;
  if (w <= 0 || h <= 0) {
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 20; ++attempt) {
    RedrawWindow(icon, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Pixels shown = ReadPixels(UniqueScreenDc(GetDC(nullptr)).get(), bounds.left, bounds.top, w, h);
    // Not painted yet while it is all one colour.
    if (std::ranges::count(shown, shown.front()) != static_cast<std::ptrdiff_t>(shown.size())) {
      const wchar_t* const candidates[] = {IDI_ERROR, IDI_WARNING, IDI_INFORMATION, IDI_QUESTION};
      const wchar_t* closest = nullptr;
      unsigned long best = ~0UL;
      for (const wchar_t* candidate : candidates) {
        const unsigned long distance = Distance(shown, RenderIcon(candidate, shown.front(), w, h));
        if (distance < best) {
          best = distance;
          closest = candidate;
        }
      }
      return closest == IDI_ERROR;
    }
    Sleep(PaintPollMs);
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> ShowsErrorIcon(HWND box) {
  for (const HWND icon : ChildrenOf(box, L"Static")) {
    if (IsIconStatic(icon)) {
      DWORD_PTR shown = 0;
      if (!SendMessageTimeoutW(icon, STM_GETICON, 0, 0, MessageFlags, MessageTimeoutMs, &shown) || shown == 0) {
        return std::nullopt;
      }
      // Windows shares system icons between processes, so the handle tells;
      // Wine keeps icons per process, so there only the screen can.
      if (reinterpret_cast<HICON>(shown) == LoadIconW(nullptr, IDI_ERROR)) {
        return true;
      }
      return ShowsErrorIconOnScreen(icon);
    }
  }
  return false;
}

}  // namespace servicelauncher
