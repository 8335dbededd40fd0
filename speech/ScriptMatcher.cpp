#include "ScriptMatcher.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/fsg_model.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace
{

// The free loop's phones: US English and silence.
const char* const kPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                               "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                               "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                               "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH", "SIL"};
// Leaving the script after a word, or entering it at a word other than the
// first, is this likely: a partial attempt is allowed, not favoured.
constexpr double kSkipProbability = 0.05;
// Pauses: runs of at least kPauseFrames frames of 10 ms quieter than the
// quiet limit (see WithoutPauses) are cut to kKeptPauseFrames.
constexpr std::size_t kPauseFrames = 8;
constexpr std::size_t kKeptPauseFrames = 2;
constexpr double kQuietBelowLoudestDb = 35.0;
constexpr double kQuietAboveFloorDb = 6.0;
constexpr double kLeastQuietDepthDb = 15.0;
// The model's window is 25.625 ms; its filters reach 6,800 Hz.
constexpr double kWindowSeconds = 0.025625;
constexpr int kLowestRate = 16000;
// The dictionary's name of the first phones of a word (no word begins so).
const std::string kFragmentMark = "_cut";

struct Segment {
    std::string word;
    int first = 0;
    int last = 0;
    int score = 0;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A pronunciation by letter rules for a word the dictionary lacks: rough,
// but the neighbours' alignment does not depend on it being right.
std::string LetterPhones(const std::string& word)
{
    static const std::map<std::string, const char*> pairs = {
        {"ch", "CH"},  {"sh", "SH"}, {"th", "TH"}, {"ng", "NG"}, {"ph", "F"},  {"ck", "K"},
        {"qu", "K W"}, {"ee", "IY"}, {"ea", "IY"}, {"oo", "UW"}, {"ou", "AW"}, {"ai", "EY"},
        {"ay", "EY"},  {"oa", "OW"}, {"wh", "W"},  {"kn", "N"}};
    static const std::map<char, const char*> singles = {
        {'a', "AE"}, {'b', "B"},  {'c', "K"},   {'d', "D"},  {'e', "EH"}, {'f', "F"}, {'g', "G"},
        {'h', "HH"}, {'i', "IH"}, {'j', "JH"},  {'k', "K"},  {'l', "L"},  {'m', "M"}, {'n', "N"},
        {'o', "AA"}, {'p', "P"},  {'q', "K"},   {'r', "R"},  {'s', "S"},  {'t', "T"}, {'u', "AH"},
        {'v', "V"},  {'w', "W"},  {'x', "K S"}, {'y', "IY"}, {'z', "Z"}};
    std::string letters;
    for (const char c : Lower(word))
        if (c >= 'a' && c <= 'z')
            letters += c;
    if (letters.size() > 3 && letters.back() == 'e')
        letters.pop_back();
    std::string phones;
    for (std::size_t i = 0; i < letters.size();) {
        const char* phone = nullptr;
        std::size_t used = 1;
        if (i + 1 < letters.size()) {
            const auto pair = pairs.find(letters.substr(i, 2));
            if (pair != pairs.end()) {
                phone = pair->second;
                used = 2;
            }
        }
        if (!phone)
            phone = singles.at(letters[i]);
        // A doubled letter is one sound.
        if (used == 1 && i > 0 && letters[i] == letters[i - 1]) {
            ++i;
            continue;
        }
        phones += (phones.empty() ? "" : " ") + std::string(phone);
        i += used;
    }
    return phones;
}

// Band-limited interpolation of a recording at under 16 kHz up to 16 kHz
// (Hann-windowed sinc, 16 samples either side): the model's filters then see
// nothing above the recording's band, which the script and the free loop
// both lack alike.
std::vector<int16_t> UpToModelRate(const int16_t* samples, std::size_t count, int rate)
{
    constexpr int kReach = 16;
    constexpr double kPi = 3.14159265358979323846;
    const double step = static_cast<double>(rate) / kLowestRate;
    const auto length = static_cast<std::size_t>(static_cast<double>(count) / step);
    std::vector<int16_t> result(length);
    for (std::size_t j = 0; j < length; ++j) {
        const double t = static_cast<double>(j) * step;
        const long long centre = static_cast<long long>(std::floor(t));
        double sum = 0.0;
        for (long long k = centre - kReach + 1; k <= centre + kReach; ++k) {
            if (k < 0 || k >= static_cast<long long>(count))
                continue;
            const double x = t - static_cast<double>(k);
            const double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            const double window = 0.5 + 0.5 * std::cos(kPi * x / kReach);
            sum += samples[k] * sinc * window;
        }
        result[j] = static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return result;
}

// The samples with their pauses cut short: the grammar has no silence between
// words (a silence model there takes over speech it fits badly), so a pause
// would have to be spoken by a word. A 10 ms frame is quiet when it lies
// kQuietBelowLoudestDb under the loudest frame or within kQuietAboveFloorDb
// of the quietest twentieth (steady noise), and always at least
// kLeastQuietDepthDb under the loudest. `kept` maps each sample kept to its
// place in the input.
std::vector<int16_t> WithoutPauses(const int16_t* samples, std::size_t count, int rate,
                                   std::vector<std::size_t>& kept)
{
    const std::size_t hop = static_cast<std::size_t>(std::max(1, rate / 100));
    const std::size_t frames = count / hop;
    std::vector<double> level(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (std::size_t i = f * hop; i < (f + 1) * hop; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        level[f] = 10.0 * std::log10(sum / static_cast<double>(hop) + 1.0);
    }
    std::vector<bool> quiet(frames, false);
    if (frames > 0) {
        std::vector<double> sorted(level);
        std::sort(sorted.begin(), sorted.end());
        const double loudest = sorted.back();
        const double floor = sorted[sorted.size() / 20];
        const double limit =
            std::min(loudest - kLeastQuietDepthDb,
                     std::max(loudest - kQuietBelowLoudestDb, floor + kQuietAboveFloorDb));
        for (std::size_t f = 0; f < frames; ++f)
            quiet[f] = level[f] < limit;
    }
    std::vector<bool> cut(frames, false);
    for (std::size_t f = 0; f < frames;) {
        if (!quiet[f]) {
            ++f;
            continue;
        }
        std::size_t end = f;
        while (end < frames && quiet[end])
            ++end;
        if (end - f >= kPauseFrames)
            for (std::size_t g = f + kKeptPauseFrames; g + kKeptPauseFrames < end; ++g)
                cut[g] = true;
        f = end;
    }
    // Digital silence has no spectrum the model knows (its log energy is
    // minus infinity): every sample gets one bit of noise, the same sequence
    // every time.
    std::vector<int16_t> result;
    result.reserve(count);
    kept.clear();
    std::uint32_t noise = 12345u;
    for (std::size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const std::size_t f = i / hop;
        if (f < frames && cut[f])
            continue;
        const int dither = static_cast<int>(noise >> 30) - 1; // -1, 0, 1, 2
        result.push_back(static_cast<int16_t>(std::clamp(samples[i] + dither, -32768, 32767)));
        kept.push_back(i);
    }
    return result;
}

int CountPhones(const std::string& phones)
{
    std::istringstream in(phones);
    std::string phone;
    int count = 0;
    while (in >> phone)
        ++count;
    return count;
}

} // namespace

struct ScriptMatcher::Decoder {
    ps_decoder_t* ps = nullptr;
    int rate = 0;
    // Pronunciations already added: word -> its phones (first
    // pronunciation), and the words the dictionary lacks.
    std::map<std::string, std::string> known;
    std::set<std::string> guessed;
    // The words added for the first sounds of a cut-off word.
    std::set<std::string> fragments;
    ~Decoder()
    {
        if (ps)
            ps_free(ps);
    }
};

double ScriptMatch::CoveragePercent() const
{
    int all = 0, said = 0;
    for (const MatchedWord& word : words) {
        all += word.phones;
        if (word.said && !WordMissed(word))
            said += word.phones;
    }
    return all > 0 ? 100.0 * said / all : 0.0;
}

bool ScriptMatch::SaysScript() const
{
    return goodness >= kLeastGoodness && framesPerPhone <= kMostFramesPerPhone &&
           std::any_of(words.begin(), words.end(), [](const MatchedWord& w) { return w.said; });
}

bool ScriptMatch::WordMissed(const MatchedWord& word)
{
    return word.inDictionary && (!word.said || word.goodness < kLeastWordGoodness);
}

std::vector<std::string> ScriptWords(const std::string& script)
{
    std::vector<std::string> words;
    std::istringstream in(script);
    std::string token;
    const auto edge = [](unsigned char c) { return c < 0x80 && !std::isalnum(c) && c != '\''; };
    while (in >> token) {
        std::size_t begin = 0, end = token.size();
        while (begin < end && edge(static_cast<unsigned char>(token[begin])))
            ++begin;
        while (end > begin && edge(static_cast<unsigned char>(token[end - 1])))
            --end;
        while (begin < end && token[begin] == '\'')
            ++begin;
        while (end > begin && token[end - 1] == '\'')
            --end;
        const std::string word = token.substr(begin, end - begin);
        if (std::any_of(word.begin(), word.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            words.push_back(word);
    }
    return words;
}

std::string ScriptMatcher::DefaultModelFolder()
{
    return QUILLABY_SPEECH_MODEL;
}

ScriptMatcher::ScriptMatcher(const std::string& modelFolder) : m_folder(modelFolder)
{
    Prepare(kLowestRate);
}

ScriptMatcher::~ScriptMatcher() = default;

bool ScriptMatcher::Ready() const
{
    return m_decoder && m_decoder->ps;
}

bool ScriptMatcher::Prepare(int sampleRate)
{
    if (m_decoder && m_decoder->rate == sampleRate)
        return true;
    if (m_decoder && !m_decoder->ps)
        return false;
    auto decoder = std::make_unique<Decoder>();
    decoder->rate = sampleRate;
    int fft = 512;
    while (fft < kWindowSeconds * sampleRate)
        fft *= 2;
    const std::string acoustic = m_folder + "/en-us";
    // The whole dictionary (about a second to load, once): words added one
    // by one lose their links to the words around them in the grammar.
    const std::string dictionary = m_folder + "/cmudict-en-us.dict";
    const std::string rate = std::to_string(sampleRate);
    const std::string fftSize = std::to_string(fft);
    cmd_ln_t* config = cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-dict", dictionary.c_str(),
        "-samprate", rate.c_str(), "-nfft", fftSize.c_str(), "-fsgusefiller", "no", "-bestpath",
        "no", "-remove_noise", "no", "-remove_silence", "no", "-logfn", "/dev/null", nullptr);
    if (config)
        decoder->ps = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder->ps) {
        m_error = "音声認識のモデルを読めません（" + acoustic +
                  "）。pocketsphinx-en-us を入れてください。";
        m_decoder = std::move(decoder);
        return false;
    }
    // The free loop.
    logmath_t* logmath = ps_get_logmath(decoder->ps);
    fsg_model_t* loop = fsg_model_init("phones", logmath, 1.0, 2);
    loop->start_state = 0;
    loop->final_state = 1;
    const int phoneCount = static_cast<int>(sizeof kPhones / sizeof kPhones[0]);
    for (const char* phone : kPhones) {
        const std::string word = std::string("ph_") + phone;
        ps_add_word(decoder->ps, word.c_str(), phone, FALSE);
        fsg_model_trans_add(loop, 0, 0, logmath_log(logmath, 1.0 / phoneCount),
                            fsg_model_word_add(loop, word.c_str()));
    }
    fsg_model_null_trans_add(loop, 0, 1, 0);
    ps_set_fsg(decoder->ps, "phones", loop);
    fsg_model_free(loop);
    m_decoder = std::move(decoder);
    return true;
}

namespace
{

// Decodes the samples with the search `name`: its word segments.
bool Decode(ps_decoder_t* ps, const char* name, const int16_t* samples, std::size_t count,
            std::vector<Segment>& segments, int& frames)
{
    segments.clear();
    if (ps_set_search(ps, name) < 0 || ps_start_utt(ps) < 0)
        return false;
    ps_process_raw(ps, samples, count, FALSE, TRUE);
    ps_end_utt(ps);
    frames = ps_get_n_frames(ps);
    int32 score = 0;
    if (!ps_get_hyp(ps, &score))
        return false;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        Segment s;
        s.word = ps_seg_word(seg);
        ps_seg_frames(seg, &s.first, &s.last);
        int32 acoustic = 0, language = 0, back = 0;
        ps_seg_prob(seg, &acoustic, &language, &back);
        s.score = acoustic;
        segments.push_back(s);
    }
    return !segments.empty();
}

} // namespace

bool ScriptMatcher::Match(const int16_t* samples, std::size_t count, int sampleRate,
                          const std::string& script, ScriptMatch& result)
{
    result = ScriptMatch();
    m_error.clear();
    if (sampleRate <= 0) {
        m_error = "録音の標本化周波数が正しくありません。";
        return false;
    }
    if (sampleRate < kLowestRate) {
        const std::vector<int16_t> up = UpToModelRate(samples, count, sampleRate);
        return Match(up.data(), up.size(), kLowestRate, script, result);
    }
    if (!Prepare(sampleRate) || !Ready()) {
        if (m_error.empty())
            m_error = "音声認識のモデルを読めません。";
        return false;
    }
    ps_decoder_t* ps = m_decoder->ps;
    const std::vector<std::string> words = ScriptWords(script);
    if (words.empty()) {
        m_error = "台本に単語がありません。";
        return false;
    }

    // Pronunciations from the CMU dictionary; a word it lacks is spelt by
    // letter rules (or, without a letter, as speech of any sound).
    for (const std::string& word : words) {
        const std::string key = Lower(word);
        if (m_decoder->known.count(key))
            continue;
        if (char* phones = ps_lookup_word(ps, key.c_str())) {
            m_decoder->known[key] = phones;
            ckd_free(phones);
            continue;
        }
        std::string phones = LetterPhones(key);
        if (phones.empty())
            phones = "+SPN+";
        ps_add_word(ps, key.c_str(), phones.c_str(), FALSE);
        m_decoder->known[key] = phones;
        m_decoder->guessed.insert(key);
    }

    // The script's grammar: states 1 .. n+1 between its words; the start
    // (0) and the end (n+2) lead in and out; no silence inside.
    logmath_t* logmath = ps_get_logmath(ps);
    const int n = static_cast<int>(words.size());
    const int skip = logmath_log(logmath, kSkipProbability);
    const auto addGrammar = [&](const char* name, bool cutWords) {
        fsg_model_t* grammar = fsg_model_init(name, logmath, 1.0, n + 3);
        grammar->start_state = 0;
        grammar->final_state = n + 2;
        for (int k = 0; k < n; ++k)
            fsg_model_trans_add(grammar, k + 1, k + 2, 0,
                                fsg_model_word_add(grammar, Lower(words[k]).c_str()));
        fsg_model_null_trans_add(grammar, 0, 1, 0);
        fsg_model_null_trans_add(grammar, n + 1, n + 2, 0);
        for (int k = 1; k < n; ++k) {
            fsg_model_null_trans_add(grammar, 0, k + 1, skip);
            fsg_model_null_trans_add(grammar, k + 1, n + 2, skip);
        }
        // An attempt cut off inside a word ends on the first sounds of the
        // word after the last one said; the search can lose every path
        // through whole words there. The cut grammar lets the stretch end on
        // the first 1 .. p-1 phones of the script's next word (only that
        // word, so another text fits it no better than the whole words).
        for (int k = 1; cutWords && k < n; ++k) {
            const std::string key = Lower(words[k]);
            if (m_decoder->guessed.count(key))
                continue;
            std::istringstream in(m_decoder->known[key]);
            std::vector<std::string> phones;
            for (std::string phone; in >> phone;)
                phones.push_back(phone);
            std::string prefix, word = kFragmentMark;
            for (std::size_t j = 0; j + 1 < phones.size(); ++j) {
                prefix += (j ? " " : "") + phones[j];
                word += "_" + phones[j];
                if (m_decoder->fragments.insert(word).second)
                    ps_add_word(ps, word.c_str(), prefix.c_str(), FALSE);
                fsg_model_trans_add(grammar, k + 1, n + 2, skip,
                                    fsg_model_word_add(grammar, word.c_str()));
            }
        }
        ps_set_fsg(ps, name, grammar);
        fsg_model_free(grammar);
    };
    addGrammar("script", false);

    std::vector<std::size_t> kept;
    const std::vector<int16_t> spoken = WithoutPauses(samples, count, sampleRate, kept);
    std::vector<Segment> scriptPath, freePath;
    int frames = 0, freeFrames = 0;
    bool scriptFound =
        !spoken.empty() && Decode(ps, "script", spoken.data(), spoken.size(), scriptPath, frames);
    if (!spoken.empty() && !scriptFound) {
        addGrammar("script_cut", true);
        scriptFound = Decode(ps, "script_cut", spoken.data(), spoken.size(), scriptPath, frames);
    }
    if (!scriptFound || !Decode(ps, "phones", spoken.data(), spoken.size(), freePath, freeFrames) ||
        frames <= 0) {
        m_error = "録音と台本を照らし合わせられませんでした。";
        return false;
    }
    // The free loop's score spread over the frames of each of its phones.
    std::vector<double> freeScore(static_cast<std::size_t>(std::max(frames, freeFrames)) + 1, 0.0);
    double freeTotal = 0.0;
    for (const Segment& s : freePath) {
        const int length = s.last - s.first + 1;
        for (int f = s.first; f <= s.last && f < static_cast<int>(freeScore.size()); ++f)
            freeScore[static_cast<std::size_t>(f)] = static_cast<double>(s.score) / length;
        freeTotal += s.score;
    }
    double scriptTotal = 0.0;
    for (const Segment& s : scriptPath)
        scriptTotal += s.score;
    result.goodness = (scriptTotal - freeTotal) / frames;

    for (const std::string& word : words) {
        MatchedWord matched;
        matched.text = word;
        const std::string key = Lower(word);
        matched.phones = CountPhones(m_decoder->known[key]);
        matched.inDictionary = !m_decoder->guessed.count(key);
        result.words.push_back(matched);
    }
    // The script path's words in order: the said stretch.
    const double hop = 0.01;
    std::size_t next = 0;
    int saidFrames = 0, saidPhones = 0;
    for (const Segment& s : scriptPath) {
        if (s.word.empty() || s.word[0] == '<' || s.word[0] == '[' || s.word[0] == '(' ||
            s.word.rfind(kFragmentMark, 0) == 0)
            continue;
        const std::string base = s.word.substr(0, s.word.find('('));
        while (next < result.words.size() && Lower(result.words[next].text) != base)
            ++next;
        if (next == result.words.size())
            break;
        MatchedWord& word = result.words[next++];
        word.said = true;
        // Back to the time of the samples given, pauses included.
        const auto at = [&](int frame) {
            const std::size_t i = std::min(
                kept.size() - 1, static_cast<std::size_t>(std::max(0.0, frame * hop * sampleRate)));
            return static_cast<double>(kept[i]) / sampleRate;
        };
        word.startSeconds = at(s.first);
        word.endSeconds = at(s.last + 1);
        double free = 0.0;
        for (int f = s.first; f <= s.last && f < static_cast<int>(freeScore.size()); ++f)
            free += freeScore[static_cast<std::size_t>(f)];
        const int length = s.last - s.first + 1;
        word.goodness = (s.score - free) / length;
        saidFrames += length;
        saidPhones += word.phones;
    }
    result.framesPerPhone = saidPhones > 0 ? static_cast<double>(saidFrames) / saidPhones : 0.0;
    return true;
}
