#pragma once

#include "CWavPara.h"
#include "CWorkMemory.h"

#include <string>
#include <vector>

// Writing the numbers of a finished analysis to files other tools can read.
// Each function returns false when the file cannot be written completely.

// Raw little-endian float64 values, in order.
bool WriteFloat64(const std::string& path, const double* values, size_t count);

// The recording's and the analysis's parameters as one JSON object.
bool WriteParameters(const std::string& path, const CWavPara& wave, const CWorkMemory& memory);

// One line per frame: frame,time_s,pitch_hz,pitch_level,power,harmonic.
bool WritePitchTable(const std::string& path, const CWorkMemory& memory, int sampleFreq);

// Every file of a finished analysis into the folder `dir` (made if needed):
// params.json, power_db_map.f64, restored_db_map.f64, frame0_restored_db.f64
// (`frame0`: the first frame's restored spectrum, N/2 values) and pitch.csv.
bool WriteAnalysis(const std::string& dir, const CWavPara& wave, const CWorkMemory& memory,
                   const double* frame0);
