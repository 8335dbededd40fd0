#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "CanvasPainter.h"

class IProcMemoListener;

// A drawing panel. Every picture is rendered once into the off-screen bitmap
// m_camvasBitmap; painting only blits it. The arrays handed to the Draw
// operations are borrowed from the analysis working memory and never freed
// here: the caller keeps them alive while the canvas may redraw from them.
class myCanvasPanel : public wxPanel
{
public:
    myCanvasPanel(wxWindow* parent, IProcMemoListener* listener);
    ~myCanvasPanel() override;

    // A blank picture of the window's size: white with the black plot frame.
    void ResetCanvas();
    // Shows a waveform (raw sample values; top and bottom map to the plot's
    // edges) and selects all of it as the playback range.
    void DrawWave(const double* samples, int count, double top, double bottom);
    // After a size change: the stored waveform again, the range shading scaled
    // to the new width. Otherwise nothing.
    void RedrawWaveIfResized();
    // Black plot with the white frequency axis and its ticks (Hz).
    void DrawFrequencyScale(int sampleRate, int low, int high);
    // The grey-level image of a frame-major dB map (frames x bins), with its
    // Hz labels; levels bottomLevel .. topLevel run from black to white.
    void DrawTimeFrequency(const double* data, int frames, int bins, int sampleRate, int hop,
                           int low, int high, double bottomLevel, double topLevel);
    // Pitch (Hz per frame, below 5 = none) and power tracks (0..1 per frame,
    // each may be null) over the image, with legend and pitch ticks. Nothing
    // before a DrawTimeFrequency.
    void DrawPitchOverlay(const double* pitchTrack, int count, double pitchTop, double pitchBottom,
                          const double* powerOnPitch, const double* powerTrack,
                          const double* powerOnHarmonics);
    // The learner's own pitch contour (Hz per image frame, below 5 = none; null
    // to take it away), drawn after the pitch overlay whenever that is drawn.
    // When the image and the overlay are shown, the picture is drawn again at
    // once and refreshed.
    void DrawOwnContour(const double* pitch, int count);
    // The model's contour from the learner's pitch tracker, on the same
    // terms, drawn under the learner's so both lines compare like for like.
    // It is kept, not drawn: the next DrawOwnContour or overlay draws both.
    void DrawModelContour(const double* pitch, int count);
    // One spectrum in dB as a curve over bins lowBin .. highBin; refreshes.
    void DrawSpectrum(const double* spectrum, int count, int lowBin, int highBin,
                      double bottomLevel, double topLevel);
    // After a size change: the spectrum, or the scale, image and tracks,
    // again from the stored inputs. Otherwise nothing.
    void RedrawDisplayIfResized();
    // Moves the black play cursor to the column of sample `position`.
    void DrawPlayCursor(int position);
    // Makes samples start .. start + length - 1 the playback range and shades
    // the columns they cover (as a drag over them would).
    void SelectPlaybackSamples(int start, int length);
    // Moves a thin coloured play cursor over the time-frequency image to the
    // column of sample `position` of the analysed span. Nothing unless the
    // image is shown.
    void DrawTimeFrequencyCursor(int position);
    // Removes the play cursor, putting back what it covered.
    void RestorePlayCursorColumn();
    // Removes the range shading, putting back what it covered.
    void RestoreRangeShading();
    // Drops the saved shading without changing the picture.
    void ForgetRangeShading();
    // Drops the borrowed time-frequency map and tracks without changing the
    // picture (their arrays may be gone once the working memory is resized).
    void ForgetTimeFrequency();
    // Takes mouse input (a press, drag or popup) or ignores it.
    void EnableMouse(bool enabled);
    // Makes this the canvas that answers the mouse only with popup menus (the
    // lower one) rather than by choosing a playback range.
    void UseAsDisplayCanvas();
    // Marks the picture as the finished analysis result.
    void MarkResultShown();
    // Nothing shown and nothing borrowed: a blank picture, no range, no
    // cursor, no mouse input. For when the arrays the canvas borrowed may be
    // gone, so that nothing of them is drawn, redrawn or played again.
    void Blank();
    // The playback range cut to samples 0 .. spanLength - 1 (start first, then
    // the length that still fits after it).
    struct SampleRange {
        int start = 0;
        int length = 0;
    };
    SampleRange PlaybackRangeWithin(int spanLength) const;
    // Makes the playback range PlaybackRangeWithin(spanLength); the shading
    // stays as it is.
    void LimitPlaybackRange(int spanLength);

    // True when the window no longer has the picture's size.
    bool IsSizeChanged() const;
    // After a size change: the picture again at the window's size, whatever
    // it shows (blank, waveform, spectrum or time-frequency image). The
    // canvas does this by itself once its size has stayed the same for
    // kResizeSettleMs; until then the old picture stays.
    void RedrawAfterResize();
    static constexpr int kResizeSettleMs = 150;

    // Makes a new white picture when there is none or the window size
    // changed (true; a saved play cursor column goes with the old picture);
    // otherwise keeps the old one (false).
    bool PrepareBitmap();

    // The popup menu a right press opens on this canvas in its present state
    // (which canvas, display mode, size changed or not). The caller shows it.
    std::unique_ptr<wxMenu> MakePopupMenu() const;

    wxWindow* m_parentPanel;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    std::unique_ptr<wxBitmap> m_camvasBitmap;
    const double* m_powerOnHarmonics = nullptr;
    const double* m_powerTrack = nullptr;
    const double* m_powerOnPitch = nullptr;
    const double* m_pitchTrack = nullptr;
    int m_pitchCount = 0;
    const double* m_ownPitch = nullptr;
    int m_ownPitchCount = 0;
    const double* m_modelPitch = nullptr;
    int m_modelPitchCount = 0;
    double m_pitchTop = 0.0;
    double m_pitchBottom = 0.0;
    const double* m_waveSamples = nullptr;
    int m_waveCount = 0;
    double m_waveTop = 0.0;
    double m_waveBottom = 0.0;
    const double* m_spectrum = nullptr;
    int m_spectrumCount = 0;
    int m_rangeHigh = 0;
    int m_rangeLow = 0;
    double m_levelTop = 0.0;
    double m_levelBottom = 0.0;
    const double* m_tfData = nullptr;
    int m_tfFrames = 0;
    int m_tfBins = 0;
    int m_sampleRate = 0;
    int m_hopSize = 0;
    int m_displayMode = 0;
    int m_memoMode = 0;
    int m_waveEmpty = 1;
    int m_shownResult = 2;
    bool m_mouseEnabled = false;
    int m_dragState = 0;
    wxPoint m_pressPoint{0, 0};
    wxPoint m_releasePoint{0, 0};
    wxPoint m_popupPoint{-1, -1};
    int m_playStart = 0;
    int m_playLength = 0;
    int m_shadeCanvasWidth = 0;
    int m_shadeX = 0;
    int m_shadeWidth = 0;
    std::unique_ptr<wxImage> m_archImage;
    int m_cursorCanvasWidth = 0;
    int m_cursorX = 0;
    int m_cursorWidth = 0;
    std::unique_ptr<wxImage> m_lineArchImage;
    IProcMemoListener* m_memoListener;

private:
    // Restarted by every size event, so the picture is drawn once the size
    // has settled rather than at each step of a drag.
    wxTimer m_resizeTimer;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnResizeSettled(wxTimerEvent& event);
    void OnMouseEvent(wxMouseEvent& event);

    // Popup command handlers: each forwards to the listener.
    void OnPopupPlay(wxCommandEvent& event);
    void OnPopupStop(wxCommandEvent& event);
    void OnPopupRedraw(wxCommandEvent& event);
    void OnPopupStartTimeFreq(wxCommandEvent& event);
    void OnPopupShowScript(wxCommandEvent& event);
    void OnPopupShowTranslation(wxCommandEvent& event);
    void OnPopupHideScript(wxCommandEvent& event);
    void OnPopupDictationCheck(wxCommandEvent& event);

    // Bitmap and pixel layer (myCanvasPanel.cpp).
    static void RequireMade(bool made, const char* member);
    CanvasGeometry BitmapGeometry() const;
    // The picture's size in window coordinates, and its pixels per window
    // pixel (1, or the HiDPI screen's factor).
    wxSize PictureSize() const;
    int PictureScale() const;
    // The scale a new picture gets: the screen's, in whole pixels.
    double WindowScale() const;
    void MakeBitmap(int width, int height, bool clear);
    wxImage BitmapImage() const;
    void ReplaceBitmap(const wxImage& image);
    void ForgetPlayCursor();

    // Renderers over the stored inputs (myCanvasPanelRender.cpp).
    void RenderWaveLayer();
    void RenderSpectrumLayer();
    void RenderFrequencyTicksLayer();
    void RenderTimeFrequencyLayer();
    void RenderPitchOverlayLayer();
    // Draws the picture again with the contours, when the image and the
    // overlay are shown, and refreshes.
    void RedrawContours();
    void ShadeColumns(int x, int n);
    void PaintCursorColumn(int x, bool coloured = false);

    // Mouse handling (myCanvasPanelMouse.cpp).
    bool RefuseIfSizeChanged();
    void HandleRangeSetting(wxMouseEvent& event);
    void HandleDisplayCanvas(wxMouseEvent& event);
    void StartRangeSetting(const wxPoint& point);
    void FinishRangeSetting(const wxPoint& point);
    void SetPlaybackRange(int left, int right);
    void ShowPopupMenu(const wxPoint& point);
    void NotifyStop();
    // Calls a listener operation when there is a listener.
    void Forward(void (IProcMemoListener::*operation)());

    wxDECLARE_EVENT_TABLE();
};
