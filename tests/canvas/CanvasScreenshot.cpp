// Draws what the two canvases show after a recording has been analysed (the
// waveform strip with a play cursor above the time-frequency display with its
// pitch and level tracks) and saves the pictures, one above the other, as a
// PNG. Usage: canvas_screenshot RECORDING.wav OUT.png (on a display).
#include <cstdio>
#include <functional>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "AnalysisParameters.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"
#include "myCanvasPanel.h"

namespace
{

constexpr int kWidth = 1000;
constexpr int kWaveHeight = 80;
constexpr int kDisplayHeight = 460;

// Opens the WAV file, sets the analysis parameters and fills the span samples, then analyses the
// span, finishes the analysis and computes the pitch and level tracks into memory; each step uses
// what the one before it produced. It prints a message and returns false at the first step that
// fails.
bool Analyse(const char* path, CWavPara& wave, CWorkMemory& memory)
{
    if (wave.Open(path) != 0) {
        std::fprintf(stderr, "cannot read %s as a 16-bit PCM WAV file\n", path);
        return false;
    }
    if (SetAnalysisParameters(wave, memory) != 0 || !FillSpanSamples(wave, memory)) {
        std::fprintf(stderr, "%s is too short to analyse\n", path);
        return false;
    }
    // The progress callback ignores its value and the cancel callback always returns false, so the
    // analysis runs to its end.
    AnalyseSpan(
        memory, wave.m_noiseParameter, [](int) {}, [] { return false; });
    FinishSpanAnalysis(memory);
    ComputeTracks(memory, wave.m_sampleFreq);
    return true;
}

// Builds a frame holding two canvases. It draws the waveform with a play cursor a third of the way
// in, and the time-frequency display with its scale and pitch overlay. It then copies both bitmaps
// into one image and destroys the frame.
wxImage Pictures(const CWavPara& wave, const CWorkMemory& memory)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "canvas");
    auto* holder = new wxPanel(frame);
    auto* up = new myCanvasPanel(holder, nullptr);
    up->SetSize(0, 0, kWidth, kWaveHeight);
    up->ResetCanvas();
    up->DrawWave(memory.m_spanSamples.data(), memory.m_executionSize, wave.m_maxSample,
                 wave.m_minSample);
    up->DrawPlayCursor(memory.m_executionSize / 3);

    auto* display = new myCanvasPanel(holder, nullptr);
    display->SetSize(0, 0, kWidth, kDisplayHeight);
    // The restored dB map holds m_repeatTimes frames of m_ssftSize / 2 bins each.
    const int frames = memory.m_repeatTimes;
    display->DrawFrequencyScale(wave.m_sampleFreq, wave.m_lowFreq, wave.m_highFreq);
    display->DrawTimeFrequency(memory.m_restoredDbMap.data(), frames, memory.m_ssftSize / 2,
                               wave.m_sampleFreq, memory.m_interval, wave.m_lowFreq,
                               wave.m_highFreq, wave.m_dbLow, wave.m_dbHigh);
    // The pitch track is scaled from 800 Hz at the top down to 0 Hz at the bottom.
    display->DrawPitchOverlay(memory.m_pitchTrack.data(), frames, 800.0, 0.0,
                              memory.m_pitchLevelTrack.data(), memory.m_powerTrack.data(),
                              memory.m_harmonicPowerTrack.data());

    // On a HiDPI screen (GDK_SCALE=2) the pictures have the screen's pixels.
    const wxImage wavePicture = up->m_camvasBitmap->ConvertToImage();
    const wxImage displayPicture = display->m_camvasBitmap->ConvertToImage();
    // The width is the waveform picture's; both canvases are kWidth wide, so the display picture
    // fits below it.
    wxImage both(wavePicture.GetWidth(), wavePicture.GetHeight() + displayPicture.GetHeight());
    both.Paste(wavePicture, 0, 0);
    both.Paste(displayPicture, 0, wavePicture.GetHeight());
    // ConvertToImage made independent images, so the frame and its canvases can go before the
    // result is returned.
    frame->Destroy();
    return both;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 any other failure, and 0 only when the PNG was written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECORDING.wav OUT.png\n", argv[0]);
        return 2;
    }
    // The toolkit is started by hand with a plain wxApp and is torn down with wxEntryCleanup once
    // the work is done.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    // Without the image handlers, SaveFile could not write PNG.
    wxInitAllImageHandlers();
    int result = 1;
    {
        CWavPara wave;
        CWorkMemory memory;
        if (Analyse(argv[1], wave, memory) &&
            Pictures(wave, memory).SaveFile(wxString::FromUTF8(argv[2]), wxBITMAP_TYPE_PNG))
            result = 0;
    }
    wxEntryCleanup();
    return result;
}
