#include "CWavPara.h"

// Placeholder until the reader lands.
CWavPara::CWavPara() = default;
CWavPara::~CWavPara() { Close(); }
int CWavPara::Open(const std::string&) { return 2; }
bool CWavPara::FillAnalysisSamples() { return false; }
bool CWavPara::FillPlaySamples() { return false; }
int CWavPara::SetDisplayRange(int, int, double, double) { return 3; }
void CWavPara::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
