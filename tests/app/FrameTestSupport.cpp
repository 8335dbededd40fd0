/*
 * Helpers for the frame tests. They read the frame's log lines, write a small synthetic WAV
 * recording into a private temporary folder, load that file as the current lesson's recording, and
 * record modal dialogs instead of showing them. TempRecording builds the file bytes with VowelWave
 * and deletes its whole folder on destruction. LoadRecording must therefore be used while its
 * TempRecording still exists.
 */
#include "FrameTestSupport.h"

#include <cmath>
#include <cstdint>

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "FrameProbe.h"
#include "MyFrame.h"

std::vector<wxString> LogTexts(const MyFrame& frame)
{
    std::vector<wxString> texts;
    for (unsigned i = 0; i < frame.m_lboxLog->GetCount(); ++i)
        texts.push_back(frame.m_lboxLog->GetString(i).Mid(10)); // "HH:MM:SS: "
    return texts;
}

namespace
{

// Appends the lowest `size` bytes of value, lowest first. For example, size 2 and 0x1234 append
// 0x34, then 0x12.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> VowelWave(int samples, int rate)
{
    std::vector<uint8_t> bytes;
    const auto text = [&bytes](const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); };
    text("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus the data at 2 bytes
    // per 16-bit mono sample.
    PutLittleEndian(bytes, 36 + 2 * samples, 4);
    text("WAVE");
    text("fmt ");
    PutLittleEndian(bytes, 16, 4);
    // The format chunk fields in order: PCM, one channel, the rate, a byte rate of 2 × rate, a
    // block alignment of 2 and 16 bits per sample.
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, rate, 4);
    PutLittleEndian(bytes, 2 * rate, 4);
    PutLittleEndian(bytes, 2, 2);
    PutLittleEndian(bytes, 16, 2);
    text("data");
    PutLittleEndian(bytes, 2 * samples, 4);
    const double pi = std::acos(-1.0);
    for (int n = 0; n < samples; ++n) {
        // 150 Hz with falling harmonics, gliding slightly so frames differ.
        const double f0 = 150.0 + 20.0 * n / samples;
        double value = 0.0;
        for (int h = 1; h <= 8; ++h)
            value += std::sin(2.0 * pi * f0 * h * n / rate) / h;
        // The eight harmonics with amplitude 1/h add up to at most about 2.718. Scaled by 6000
        // that stays below 16,308, inside the int16 range.
        PutLittleEndian(bytes, static_cast<uint16_t>(static_cast<int16_t>(6000.0 * value)), 2);
    }
    return bytes;
}

} // namespace

TempRecording::TempRecording(int samples, int rate)
{
    wxFileName folder = wxFileName::DirName(wxFileName::GetTempDir());
    folder.AppendDir(
        wxString::Format("quillaby-commands-%lu-%p", wxGetProcessId(), static_cast<void*>(this)));
    folder.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    m_folder = folder.GetPath();
    m_path = wxFileName(m_folder, "lesson.wav").GetFullPath();
    const std::vector<uint8_t> bytes = VowelWave(samples, rate);
    wxFFile file(m_path, "wb");
    file.Write(bytes.data(), bytes.size());
}

TempRecording::~TempRecording()
{
    // Removes the folder and the recording inside it.
    wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE);
}

void LoadRecording(MyFrame& frame, const TempRecording& recording)
{
    // Sets the lesson's recording path, then reloads the lesson so the frame reads the new file.
    FrameProbe::Lesson(frame).SetRecording(recording.Path());
    FrameProbe::LoadCurrentLesson(frame);
}

int ModalDialogRecorder::Enter(wxDialog* dialog)
{
    Shown shown;
    shown.title = dialog->GetTitle();
    // Message boxes also contribute their text and file dialogs their prompt. Directory dialogs
    // are only flagged.
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        shown.title = box->GetTitle();
        shown.message = box->GetMessage();
    }
    if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
        shown.message = file->GetMessage();
    shown.isDirDialog = dynamic_cast<wxDirDialog*>(dialog) != nullptr;
    m_shown.push_back(shown);
    // Any answer other than wxID_NONE makes the dialog return that value without being shown.
    return m_answer;
}
