#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/string.h>

class MyFrame;

// The texts of the frame's log lines, without their "HH:MM:SS: " prefix.
std::vector<wxString> LogTexts(const MyFrame& frame);

// A 16-bit mono recording of a voiced vowel-like sound, written into a
// private temporary folder and removed with it. At 16,000 Hz frames are 2048
// samples long, at 44,100 Hz 4096.
class TempRecording
{
public:
    explicit TempRecording(int samples, int rate = 16000);
    ~TempRecording();
    TempRecording(const TempRecording&) = delete;
    TempRecording& operator=(const TempRecording&) = delete;

    const wxString& Path() const { return m_path; }

    // The number of samples that gives `frames` analysis frames of `frameSize`.
    static int SamplesForFrames(int frames, int frameSize = 2048)
    {
        return frameSize + 1 + 512 * frames;
    }

private:
    wxString m_folder;
    wxString m_path;
};

// Points the frame at `recording` and loads it as the lesson's recording.
void LoadRecording(MyFrame& frame, const TempRecording& recording);

// Keeps every modal dialog from showing while it exists: each is recorded
// and answered with `answer` at once.
class ModalDialogRecorder : public wxModalDialogHook
{
public:
    explicit ModalDialogRecorder(int answer = wxID_CANCEL) : m_answer(answer) { Register(); }
    ~ModalDialogRecorder() override { Unregister(); }

    struct Shown {
        wxString title;
        wxString message; // for message boxes and file dialogs
        bool isDirDialog = false;
    };
    std::vector<Shown> m_shown;

protected:
    int Enter(wxDialog* dialog) override;

private:
    int m_answer;
};
