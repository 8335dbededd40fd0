#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/listbox.h>

#include "CSound.h"
#include "DeviceOutput.h"
#include "FrameProbe.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "TestWavFile.h"
#include "WxText.h"

// A fresh main frame, a private folder for lesson recordings and for what the
// disk audio driver writes, and helpers to load a recording and read the log.
class RecordingFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_folder = fs::temp_directory_path() /
                   ("quillaby-playback-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
        m_deviceFile = (m_folder / "device.raw").string();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_deviceFile.c_str(), 1);
        m_frame = MyApp::StartMainFrame();
        PumpEvents(50);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        PumpEvents(50);
        CSound::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    // Writes a recording into the folder; returns its path.
    std::string Recording(const std::string& name, const std::vector<int16_t>& frames,
                          int sampleFreq, int channels = 1, int bits = 16) const
    {
        WriteTestWav(PathOf(name), frames, sampleFreq, channels, bits);
        return PathOf(name);
    }

    // What choosing the lesson with this path does to the loader.
    void Load(const std::string& path)
    {
        FrameProbe::Lesson(*m_frame).SetRecording(wxString::FromUTF8(path.c_str()));
        FrameProbe::LoadCurrentLesson(*m_frame);
        PumpEvents(20);
    }

    // The log lines since the last call, without their time stamps.
    std::vector<wxString> NewLogLines()
    {
        std::vector<wxString> lines;
        const unsigned count = m_frame->m_lboxLog->GetCount();
        for (unsigned i = m_logRead; i < count; ++i)
            lines.push_back(m_frame->m_lboxLog->GetString(i).Mid(10)); // "HH:MM:SS: "
        m_logRead = count;
        return lines;
    }

    std::vector<int16_t> DeviceOutput() const { return ReadDeviceOutput(m_deviceFile); }
    std::size_t DeviceBytes() const
    {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(m_deviceFile, ignored);
        return ignored ? 0 : static_cast<std::size_t>(size);
    }

    MyFrame* m_frame = nullptr;
    std::filesystem::path m_folder;
    std::string m_deviceFile;
    unsigned m_logRead = 0;
};
