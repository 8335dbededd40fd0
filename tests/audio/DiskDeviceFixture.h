/*
 * Provides a polling helper and a gtest fixture that point SDL's disk audio driver at a file in a
 * fresh temporary folder for each test. SetUp sets the environment before any sound plays.
 * TearDown shuts CSound down and then deletes the folder, and the helpers read the file's size or
 * samples in between.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/init.h>

#include "CSound.h"
#include "DeviceOutput.h"

// Polls every 2 ms, then evaluates done() once more, so a condition that is met right at the
// deadline still counts.
template <typename Pred> bool WaitFor(Pred done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

// The disk audio driver writes what the device plays into a file: real SDL,
// no sound card.
class CSoundOnDiskDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and separate tests from sharing one
        // output file.
        m_folder = std::filesystem::temp_directory_path() /
                   ("quillaby-sound-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_output = m_folder / "device.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
    }
    void TearDown() override
    {
        CSound::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::size_t WrittenBytes() const
    {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(m_output, ignored);
        // A file the device has not created yet counts as zero bytes instead of an error.
        return ignored ? 0 : static_cast<std::size_t>(size);
    }
    std::vector<int16_t> Written() const { return ReadDeviceOutput(m_output.string()); }

    // Keeps wxWidgets initialised for the whole lifetime of the fixture.
    wxInitializer m_wx;
    std::filesystem::path m_folder;
    std::filesystem::path m_output;
};
