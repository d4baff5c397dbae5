#pragma once
// The whole application on a headless desktop: a fresh desktop and application per test, an
// empty directory of its own as the executable's directory (so config.ini is only what the
// test writes), and a clean window system afterwards.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/translucent_app.h"
#include "game/vel_game_dlg.h"
#include "launcher/vel_standard_dlg.h"
#include "launcher/vel_translucent_dlg.h"
#include "platform/afx/cwinapp.h"
#include "platform/backend/headless/headless_desktop.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "platform/core/window_system.h"
#include "platform/imaging/png_decoder.h"
#include "platform/testing/module_overrides.h"
#include "png_writer.h"
#include "temp_paths.h"
#include "test_fixture.h"

namespace testing_support {

// Makes an empty temporary directory and sets it as the executable's directory; its path, or
// "" when it could not be made.
inline std::string MakeModuleDir() {
    std::string dir = MakeTempDir("nebrisk-test-");
    if (!dir.empty()) win::SetModulePathForTesting(win::FromUtf8(dir) + L"/nebrisk");
    return dir;
}

// Undoes MakeModuleDir, with the config.ini a test may have left there.
inline void RemoveModuleDir(const std::string& dir) {
    win::SetModulePathForTesting(L"");
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(FsPath(dir + "/config.ini"), ec);
    std::filesystem::remove(FsPath(dir), ec);
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(FsPath(path), std::ios::binary | std::ios::trunc) << text;
}

// The pixels of a PNG resource of the application; empty when there is none.
inline imaging::PixelImage DecodePngResource(UINT id) {
    imaging::PixelImage image;
    HMODULE module = AfxGetResourceHandle();
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!res) return image;
    HGLOBAL loaded = LoadResource(module, res);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    if (bytes) imaging::DecodePng(bytes, SizeofResource(module, res), image);
    FreeResource(loaded);
    return image;
}

// ARGB pixels (straight alpha), row by row, to PNG bytes.
inline std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint32_t>& argb) {
    PngLayout png(w, h, kPngRgba, 8, {});
    for (std::uint32_t p : argb)
        png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>((p >> 16) & 0xFF),
                                               static_cast<std::uint16_t>((p >> 8) & 0xFF),
                                               static_cast<std::uint16_t>(p & 0xFF),
                                               static_cast<std::uint16_t>(p >> 24)});
    return WritePng(png);
}

inline std::vector<std::uint8_t> SolidPng(int w, int h, std::uint32_t argb) {
    return EncodePng(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
}

// Also keeps every rectangle a window is given, in order, and logs the moment a window is
// parked as minimised ("minimised <name>").
class PlacementDesktop : public headless::HeadlessDesktop {
  public:
    void Sync(HWND hwnd, const win::WindowProjection& view, unsigned flags) override {
        RECT r{};
        if ((flags & win::kSyncGeometry) && GetWindowRect(hwnd, &r)) geometry.emplace_back(hwnd, r);
        if ((flags & win::kSyncGeometry) && IsIconic(hwnd))
            log.push_back("minimised " + Name(hwnd));
        HeadlessDesktop::Sync(hwnd, view, flags);
    }
    std::vector<std::pair<HWND, RECT>> geometry;
};

template <class Desktop = headless::HeadlessDesktop, class App = CTranslucentApp>
class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        win::ResetMessageQueue();
        dir_ = MakeModuleDir();
        ASSERT_FALSE(dir_.empty());
    }

    void TearDown() override {
        CleanWindowSystem();
        RemoveModuleDir(dir_);
    }

    void WriteConfig(const std::string& text) { WriteFile(dir_ + "/config.ini", text); }

    // The launcher's frame, its overlay and the overlay's controls; the game window.
    CVelTranslucentDlg* Frame() { return dynamic_cast<CVelTranslucentDlg*>(app.m_pMainWnd); }
    CVelStandardDlg* Overlay() { return static_cast<CVelStandardDlg*>(Frame()->m_pOverlay); }
    HWND Control(int id) { return GetDlgItem(Overlay()->m_hWnd, id); }
    CVelGameDlg* Game() { return dynamic_cast<CVelGameDlg*>(app.m_pMainWnd); }

    // Runs the scripted steps, then ends the run; every step must have run.
    void Run() {
        RunThen([] { PostQuitMessage(0); });
    }
    // Runs the scripted steps, then closes the launcher, which ends the application.
    void RunThenClose() {
        RunThen([this] { d.CloseFromWindowManager(Frame()->m_hWnd); });
        EXPECT_TRUE(win::AllWindows().empty());
    }

    Desktop d;
    App app;
    std::string dir_;

  private:
    void RunThen(std::function<void()> last) {
        d.Then(std::move(last));
        AfxWinMain();
        EXPECT_FALSE(d.stalled);
        EXPECT_EQ(d.PendingSteps(), 0u);
    }
};

}  // namespace testing_support
