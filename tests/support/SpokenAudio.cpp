/*
 * Produces speech recordings and media files for tests by running external programs and handling
 * WAV bytes directly. Run spawns espeak-ng, sox or ffmpeg without a shell and reports success only
 * for exit code 0. Speak has espeak-ng write into a fresh temporary file, and ReadWav walks that
 * file's RIFF chunks back into an Audio. Trimmed and MakeTalk strip edge silence, join sentences
 * with pauses while recording each sentence's span in seconds, and add seeded noise. WriteWav and
 * WriteWavWithList share one writer that can insert a LIST chunk, and the other helpers make cut
 * copies, small videos and a picture subtitle file.
 */
#include "SpokenAudio.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so that posix_spawnp can hand this process's own environment, PATH included, to each
// child.
extern char** environ;

namespace spoken
{

namespace
{

uint32_t Le32(const unsigned char* p)
{
    // The top byte is widened to uint32_t before shifting, because shifting a promoted int left by
    // 24 could reach its sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

bool Run(const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings' buffers, which outlive the spawn; const_cast is needed only
    // because posix_spawnp takes char* const[].
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up in PATH; a nonzero result means the program could not be
    // started, for instance when it is not installed.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Audio ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    Audio audio;
    // Anything shorter than the 12-byte RIFF/WAVE preamble, or with other tags, yields an Audio
    // with rate 0 and no samples.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return audio;
    int rate = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t size = Le32(bytes.data() + at + 4);
        const unsigned char* body = bytes.data() + at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (Le16(body) != 1 || Le16(body + 2) != 1 || Le16(body + 14) != 16)
                return audio;
            rate = static_cast<int>(Le32(body + 4));
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && rate > 0) {
            // A size larger than what the file holds is clipped to the bytes present, so a
            // truncated file still yields its whole samples.
            const std::size_t available = std::min(size, bytes.size() - at - 8) / 2;
            audio.sampleRate = rate;
            audio.samples.resize(available);
            for (std::size_t i = 0; i < available; ++i)
                audio.samples[i] = static_cast<int16_t>(Le16(body + 2 * i));
            return audio;
        }
        // Chunks are padded to even length: a 35-byte chunk at offset 12 puts the next header at
        // 12 + 8 + 35 + 1 = 56.
        at += 8 + size + (size & 1);
    }
    return audio;
}

namespace
{

bool WriteWavFile(const std::string& path, const Audio& audio, const std::string& listText)
{
    const uint32_t dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
    std::vector<unsigned char> list;
    if (!listText.empty()) {
        // LIST, INFO, then one ICMT (comment) sub-chunk padded to even length.
        const uint32_t textBytes = static_cast<uint32_t>(listText.size() + 1);
        const uint32_t padded = textBytes + (textBytes & 1);
        list = {'L', 'I', 'S', 'T'};
        Put32(list, 4 + 8 + padded);
        list.insert(list.end(), {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T'});
        Put32(list, textBytes);
        list.insert(list.end(), listText.begin(), listText.end());
        // Adds the terminating NUL plus any pad byte; the 23-character comment makes 24 padded
        // bytes, a 44-byte LIST chunk with size field 36.
        list.resize(list.size() + (padded - textBytes) + 1, 0);
    }
    std::vector<unsigned char> out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after itself: 4 for WAVE, 24 for the format chunk, 8 for the
    // data header, then the LIST bytes and the samples.
    Put32(out, 36 + static_cast<uint32_t>(list.size()) + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<uint32_t>(audio.sampleRate));
    Put32(out, static_cast<uint32_t>(audio.sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), list.begin(), list.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (int16_t s : audio.samples)
        Put16(out, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace

bool WriteWav(const std::string& path, const Audio& audio)
{
    return WriteWavFile(path, audio, "");
}

bool WriteWavWithList(const std::string& path, const Audio& audio)
{
    return WriteWavFile(path, audio, "Quillaby test recording");
}

Audio Speak(const std::string& text, const std::string& voice, int wordsPerMinute)
{
    char pattern[] = "/tmp/quillaby-speech-XXXXXX";
    // mkstemp fills in the X's and creates the file, so the name is unique; the descriptor is
    // closed because espeak-ng writes the file by its path.
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return {};
    close(fd);
    const std::string path = pattern;
    Audio audio;
    if (Run({"espeak-ng", "-v", voice, "-s", std::to_string(wordsPerMinute), "-w", path, text}))
        audio = ReadWav(path);
    std::remove(path.c_str());
    return audio;
}

Audio Trimmed(const Audio& audio, int level)
{
    std::size_t first = 0;
    std::size_t end = audio.samples.size();
    // With level 64, samples {0, 10, 500, -70, 3} leave first at 2 and end at 4, giving {500,
    // -70}; an all-quiet input leaves no samples but keeps the rate.
    while (first < end && std::abs(audio.samples[first]) < level)
        ++first;
    while (end > first && std::abs(audio.samples[end - 1]) < level)
        --end;
    Audio trimmed{audio.sampleRate, {}};
    trimmed.samples.assign(audio.samples.begin() + static_cast<std::ptrdiff_t>(first),
                           audio.samples.begin() + static_cast<std::ptrdiff_t>(end));
    return trimmed;
}

Talk MakeTalk(const std::vector<std::string>& sentences, const std::vector<double>& pauses,
              const std::string& voice, int wordsPerMinute, double noise)
{
    Talk talk;
    const auto silence = [&](double seconds) {
        talk.audio.samples.insert(talk.audio.samples.end(),
                                  static_cast<std::size_t>(seconds * talk.audio.sampleRate), 0);
    };
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        const Audio spoken = Trimmed(Speak(sentences[k], voice, wordsPerMinute));
        if (spoken.samples.empty())
            return {};
        // The rate is set before the first pause is added; while it is still 0 the silence lambda
        // would insert no samples.
        talk.audio.sampleRate = spoken.sampleRate;
        // Indexes past the end of pauses reuse its last value, so a one-element list gives every
        // gap the same length.
        silence(pauses[std::min(k, pauses.size() - 1)]);
        // Spans are sample counts over the rate: a 0.5 s pause at 22050 Hz is 11025 zeros, so the
        // first sentence starts at 0.5.
        const double start = talk.audio.samples.size() / double(spoken.sampleRate);
        talk.audio.samples.insert(talk.audio.samples.end(), spoken.samples.begin(),
                                  spoken.samples.end());
        talk.sentences.push_back({start, talk.audio.samples.size() / double(spoken.sampleRate)});
    }
    silence(pauses.back());
    if (noise <= 0.0)
        return talk;
    // A fixed seed makes the noise repeat exactly from run to run.
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, noise);
    for (int16_t& s : talk.audio.samples)
        s = static_cast<int16_t>(std::clamp(std::lround(s + gauss(random)), -32768L, 32767L));
    return talk;
}

bool WriteCutCopy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 1000)
        return false;
    std::ofstream out(to, std::ios::binary);
    // Keeps size / 2 + 101 bytes: a 10000-byte file becomes 5101 bytes.
    out << bytes.substr(0, bytes.size() / 2 + 101);
    return static_cast<bool>(out);
}

bool MakeVideo(const std::string& sound, const std::vector<std::string>& subtitles, double seconds,
               const std::string& to, const std::vector<std::string>& options)
{
    // Input 0 is ffmpeg's lavfi colour generator, a 64x48 navy picture at 5 frames per second with
    // no end of its own; -t below sets the length.
    std::vector<std::string> arguments = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
        "-y",     "-f",           "lavfi",     "-i",    "color=c=navy:s=64x48:r=5"};
    std::vector<std::string> maps = {"-map", "0:v"};
    int input = 1;
    if (!sound.empty()) {
        arguments.insert(arguments.end(), {"-i", sound});
        // Input numbers follow the order of -i: with a sound and two subtitle files, the sound is
        // input 1, mapped as 1:a, and the subtitles are inputs 2 and 3.
        maps.insert(maps.end(), {"-map", std::to_string(input++) + ":a"});
    }
    for (const std::string& file : subtitles) {
        arguments.insert(arguments.end(), {"-i", file});
        maps.insert(maps.end(), {"-map", std::to_string(input++)});
    }
    arguments.insert(arguments.end(), maps.begin(), maps.end());
    arguments.insert(arguments.end(), {"-t", std::to_string(seconds), "-c:v", "libx264", "-c:a",
                                       "aac", "-c:s", "mov_text"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(to);
    return Run(arguments);
}

bool WritePictureSubtitles(const std::string& path)
{
    std::string sup;
    // Times are in the 90 kHz units PGS uses, so 90000 and 180000 are 1 s and 2 s.
    for (const int pts : {90000, 180000}) {
        const unsigned char header[] = {'P',
                                        'G',
                                        0,
                                        static_cast<unsigned char>(pts >> 16),
                                        static_cast<unsigned char>(pts >> 8),
                                        static_cast<unsigned char>(pts),
                                        0,
                                        0,
                                        0,
                                        0};
        const unsigned char pcs[] = {0x16, 0, 11, 0, 64, 0, 32, 0x10, 0, 0, 0x80, 0, 0, 0};
        const unsigned char end[] = {0x80, 0, 0};
        // Each display set is the timed header, a composition segment, the same header again, then
        // an end segment.
        sup += std::string(reinterpret_cast<const char*>(header), sizeof header) +
               std::string(reinterpret_cast<const char*>(pcs), sizeof pcs) +
               std::string(reinterpret_cast<const char*>(header), sizeof header) +
               std::string(reinterpret_cast<const char*>(end), sizeof end);
    }
    std::ofstream out(path, std::ios::binary);
    out << sup;
    return static_cast<bool>(out.flush());
}

bool Convert(const std::string& from, const std::string& to,
             const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {"sox", from};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(to);
    return Run(arguments);
}

} // namespace spoken
