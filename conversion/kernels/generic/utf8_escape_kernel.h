// escape() and unescape() from UTF-8 to UTF-8, with no UTF-16 step: every
// sequence is decoded to its unit (or, from four bytes, its two units) only
// as far as the escaped form needs. Shared by every kernel: each
// implementation's file (plain/, avx2/, avx512/) includes this inside its
// own namespace, after the headers below and after its hooks:
//
//   kHasEscapeWindows,    whether the implementation has windows of its
//   kHasUnescapeWindows   own for each direction;
//   EscapeWindows<Checked, ThroughLines>, UnescapeWindows<...>,
//   kUnescapeBlockReads   convert a window of many bytes at a time, as far
//                         as they go (through LFs too, following them in a
//                         LineTrack, when run through lines); the loops
//                         here take what they leave:
//                         other sequences, literal stops, surrogate groups,
//                         the last bytes of the text;
//   CopyPlainRun<Checked> copies a run of ASCII that unescape() leaves as it
//                         is, many bytes at a time; false when it took none.
//   EscapeThreeByteRun    escapes the leading three-byte characters of a
//                         run many at a time; false when it took none.
//
// The plain implementation has no windows and copies byte by byte, so these
// loops are the whole of it. Both directions take runs of three-byte
// characters, and of their "%uXXXX" groups (with the "%XX" groups of ASCII
// between them), in plain loops of their own; an SSE2 loop that took
// three-byte characters four at a time gained nothing on the mixed lines,
// whose runs end every few characters.
//
// Needs, included before it: <array>, <bit>, <cstdint>, <cstring>,
// conversion/escape_alphabet.h, conversion/utf8_escape.h,
// conversion/utf8_sequence.h, conversion/unit_scan.h (for the macros).
// It has no include guard: each implementation includes it once.

namespace {

using conversion::detail::HexDigitValue;
using conversion::detail::kHexDigitValues;
using conversion::detail::WriteUtf8;
using conversion::detail::LeftAlone;
using conversion::detail::LineTrack;
using conversion::detail::Utf8SequenceLength;
using conversion::detail::WindowsEnd;
using conversion::detail::WriteResult;
using conversion::detail::WriteStop;


constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool IsLiteralStop(unsigned c) { return c == '"' || c == '\\' || c == '\r' || c == '\n'; }

// What escape() writes for each ASCII byte, padded to eight bytes so that
// one store writes it, and how many of those bytes count; one table per
// mode, whose groups start with '%' or '\'.
struct AsciiEscape {
    std::array<char, 8> bytes;
    std::uint8_t width;
};
constexpr std::array<AsciiEscape, 128> AsciiTable(char groupStart) {
    std::array<AsciiEscape, 128> table{};
    for (unsigned c = 0; c < 128; ++c) {
        if (LeftAlone(c)) {
            table[c] = {{static_cast<char>(c)}, 1};
        } else {
            table[c] = {{groupStart, kHexDigits[c >> 4], kHexDigits[c & 0xF]}, 3};
        }
    }
    return table;
}
constexpr std::array<AsciiEscape, 128> kPercentAscii = AsciiTable('%');
constexpr std::array<AsciiEscape, 128> kBackslashAscii = AsciiTable('\\');

constexpr std::array<bool, 128> kLiteralStops = [] {
    std::array<bool, 128> table{};
    for (unsigned c = 0; c < 128; ++c) table[c] = IsLiteralStop(c);
    return table;
}();

// The two hex digits of every byte.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
    return table;
}();

// Writes the group of one unit from U+0080 up: "%XX" below U+0100,
// "%uXXXX" from there.
char* WriteWideGroup(char16_t unit, char groupStart, char* o) {
    o[0] = groupStart;
    if (unit < 0x100) {
        std::memcpy(o + 1, kHexPairs[unit].data(), 2);
        return o + 3;
    }
    o[1] = 'u';
    std::memcpy(o + 2, kHexPairs[unit >> 8].data(), 2);
    std::memcpy(o + 4, kHexPairs[unit & 0xFF].data(), 2);
    return o + 6;
}

// The unit of a two- or three-byte sequence (surrogate forms included) and
// the code point of a four-byte one, from bytes known to be well formed.
char16_t TwoByteUnit(const unsigned char* p) { return static_cast<char16_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F)); }
char16_t ThreeByteUnit(const unsigned char* p) {
    return static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}
char32_t FourByteCodePoint(const unsigned char* p) {
    return static_cast<char32_t>((p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu));
}

// The length of the sequence at `p` of text known to be well formed, from
// its lead byte.
std::size_t WellFormedLength(unsigned lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// An LF that a run through many lines passes: written as it is, and a new
// line starts after it.
QUILLBECK_ALWAYS_INLINE void PassLineEnd(const unsigned char*& p, const unsigned char* begin, char*& o,
                                         LineTrack& track) {
    *o++ = '\n';
    ++p;
    ++track.lines;
    track.lineStart = static_cast<std::size_t>(p - begin);
    track.lineOut = o;
}

// Checked reads a line as it came in; otherwise the text is a literal's
// value (see the header). ThroughLines (checked only) runs on past each LF,
// writing it as it is, and keeps `track`.
template <bool Checked, bool ThroughLines = false>
WriteResult Escape(std::string_view text, std::size_t from, std::size_t until, EscapeMode mode, char* o,
                   LineTrack* track = nullptr) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin + from;
    const unsigned char* const stop = begin + until;
    const auto& ascii = mode == EscapeMode::Percent ? kPercentAscii : kBackslashAscii;
    const char groupStart = mode == EscapeMode::Percent ? '%' : '\\';
    const auto stopped = [&](WriteStop why) { return WriteResult{static_cast<std::size_t>(p - begin), o, why}; };
    while (p < stop) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            if (Checked && kLiteralStops[lead]) {
                if (!ThroughLines || lead != '\n') return stopped(WriteStop::LiteralStop);
                PassLineEnd(p, begin, o, *track);
                continue;
            }
            // The next store overwrites the padding.
            std::memcpy(o, ascii[lead].bytes.data(), 8);
            o += ascii[lead].width;
            ++p;
            continue;
        }
        // From a two- or three-byte character on, windows as far as they
        // go. ASCII alone stays in the loop above, which has no branch per
        // byte and was measured faster on it (1.1x).
        if constexpr (kHasEscapeWindows) {
            if (lead < 0xF0) {
                const WindowsEnd windows = EscapeWindows<Checked, ThroughLines>(p, stop, groupStart, o, begin, track);
                p = windows.p;
                o = windows.o;
            }
        }
        // Runs of three-byte characters, most of CJK text: one test on the
        // three bytes finds an E0..EF lead and two continuation bytes, and
        // the unit tells the overlong and surrogate forms, which a checked
        // line leaves to the sequence check below.
        while (stop - p >= 3) {
            if (EscapeThreeByteRun(p, stop, groupStart, o)) continue;
            const std::uint32_t three = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
            if ((three & 0xC0C0F0) != 0x8080E0) break;
            const auto unit = static_cast<char16_t>((three & 0x0F) << 12 | (three >> 2 & 0xFC0) | (three >> 16 & 0x3F));
            if (Checked && ((unit & 0xF800) == 0 || (unit & 0xF800) == 0xD800)) break;
            o[0] = groupStart;
            o[1] = 'u';
            std::memcpy(o + 2, kHexPairs[unit >> 8].data(), 2);
            std::memcpy(o + 4, kHexPairs[unit & 0xFF].data(), 2);
            o += 6;
            p += 3;
        }
        if (p >= stop || *p < 0x80) continue;
        const std::size_t length = Checked ? Utf8SequenceLength(p, end) : WellFormedLength(*p);
        if (Checked && length == 0) return stopped(WriteStop::InvalidUtf8);
        if (length == 2) {
            o = WriteWideGroup(TwoByteUnit(p), groupStart, o);
        } else if (length == 3) {
            o = WriteWideGroup(ThreeByteUnit(p), groupStart, o);
        } else {
            const char32_t offset = FourByteCodePoint(p) - 0x10000;
            o = WriteWideGroup(static_cast<char16_t>(0xD800 + (offset >> 10)), groupStart, o);
            o = WriteWideGroup(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)), groupStart, o);
        }
        p += length;
    }
    return stopped(WriteStop::Done);
}

// The value of the two hex digits at `p`; above 0xFF when one is no hex
// digit (its -1 sets every higher bit).
std::uint32_t HexPairValue(const unsigned char* p) {
    return static_cast<std::uint32_t>(kHexDigitValues[p[0]]) << 4 | static_cast<std::uint32_t>(kHexDigitValues[p[1]]);
}

// The value of the four hex digits of the "%uXXXX" group at `p`; above
// 0xFFFF when one is no hex digit.
std::uint32_t GroupValue(const unsigned char* p) { return HexPairValue(p + 2) << 8 | HexPairValue(p + 4); }

// Stores the four bytes of `bytes`, lowest first.
void StoreLittleEndian(std::uint32_t bytes, char* o) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(o, &bytes, sizeof bytes);
    } else {
        for (int k = 0; k < 4; ++k) o[k] = static_cast<char>(bytes >> 8 * k);
    }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The unit that the unescape() group or surrogate form at `p` gives, and
// the group's length; a length of 0 when there is none there.
struct Group {
    char16_t unit = 0;
    std::size_t length = 0;
};
template <bool Checked>
Group GroupAt(const unsigned char* p, const unsigned char* end) {
    const auto left = static_cast<std::size_t>(end - p);
    if (p[0] == '%') {
        if (left >= 6 && p[1] == 'u') {
            const int a = kHexDigitValues[p[2]], b = kHexDigitValues[p[3]], c = kHexDigitValues[p[4]], d = kHexDigitValues[p[5]];
            if ((a | b | c | d) >= 0) return {static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d), 6};
        }
        if (left >= 3) {
            const int a = kHexDigitValues[p[1]], b = kHexDigitValues[p[2]];
            if ((a | b) >= 0) return {static_cast<char16_t>(a << 4 | b), 3};
        }
        return {};
    }
    // A value's lone surrogate units are spelled ED A0..BF xx; a line that
    // came in holds none (they are invalid UTF-8).
    if (!Checked && p[0] == 0xED && left >= 3 && p[1] >= 0xA0) return {ThreeByteUnit(p), 3};
    return {};
}

// Decodes the run of "%uXXXX" groups at `p` whose units take three UTF-8
// bytes, most of escaped CJK text, and of "%XX" groups of ASCII bytes
// between them, leaving `p` at the first group that is neither (or at the
// run's end).
QUILLBECK_ALWAYS_INLINE void ThreeByteGroupRun(const unsigned char*& p, const unsigned char* stop,
                                               const unsigned char* end, char*& o) {
    while (p < stop && end - p >= 6 && p[0] == '%') {
        if (p[1] != 'u') {
            const std::uint32_t value = HexPairValue(p + 1);
            if (value >= 0x80) break;
            *o++ = static_cast<char>(value);
            p += 3;
            continue;
        }
        const std::uint32_t unit = GroupValue(p);
        // Beyond 0xFFFF: a hex digit is missing; below 0x800 the unit
        // takes fewer bytes; surrogates are paired or refused.
        if (unit - 0x800 >= 0xF800 || (unit & 0xF800) == 0xD800) break;
        const std::uint32_t bytes =
            (0xE0 | unit >> 12) | (0x80 | (unit >> 6 & 0x3F)) << 8 | (0x80 | (unit & 0x3F)) << 16;
        StoreLittleEndian(bytes, o);
        o += 3;
        p += 6;
    }
}

template <bool Checked, bool ThroughLines = false>
WriteResult Unescape(std::string_view text, std::size_t from, std::size_t until, char* o, LineTrack* track = nullptr) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin + from;
    const unsigned char* const stop = begin + until;
    const auto stopped = [&](WriteStop why, char16_t unit = 0) {
        return WriteResult{static_cast<std::size_t>(p - begin), o, why, unit};
    };
    while (p < stop) {
        const unsigned lead = *p;
        if (lead < 0x80 && lead != '%') {
            if (Checked && kLiteralStops[lead]) {
                if (!ThroughLines || lead != '\n') return stopped(WriteStop::LiteralStop);
                PassLineEnd(p, begin, o, *track);
                continue;
            }
            if (CopyPlainRun<Checked>(p, stop, o)) continue;
            *o++ = static_cast<char>(lead);
            ++p;
            continue;
        }
        if (lead == '%') {
            const unsigned char* const runStart = p;
            // From a group on, windows as far as they go. Started on any
            // plain byte, the AVX-512 windows were measured slower on
            // unescaped CJK lines (0.9x), whose plain runs end a few bytes on.
            if constexpr (kHasUnescapeWindows) {
                if (static_cast<std::size_t>(stop - p) >= kUnescapeBlockReads &&
                    (p[1] == 'u' || kHexDigitValues[p[1]] >= 0)) {
                    const WindowsEnd windows = UnescapeWindows<Checked, ThroughLines>(p, stop, o, begin, track);
                    p = windows.p;
                    o = windows.o;
                    if (p != runStart) continue;
                }
            }
            ThreeByteGroupRun(p, stop, end, o);
            // A '%' that ends a run starts no such group: on to it below.
            if (p != runStart && (p >= stop || *p != '%')) continue;
        }
        const Group group = GroupAt<Checked>(p, end);
        if (group.length == 0) {
            // A '%' that starts no group, or a sequence that stands for itself.
            const std::size_t length = lead < 0x80 ? 1 : Checked ? Utf8SequenceLength(p, end) : WellFormedLength(lead);
            if (Checked && length == 0) return stopped(WriteStop::InvalidUtf8);
            std::memcpy(o, p, length);
            o += length;
            p += length;
            continue;
        }
        const char16_t unit = group.unit;
        if (IsLowSurrogate(unit)) return stopped(WriteStop::LoneSurrogate, unit);
        if (!IsHighSurrogate(unit)) {
            o = WriteUtf8(unit, o);
            p += group.length;
            continue;
        }
        // A high surrogate pairs only with a low one from the very next group.
        const unsigned char* const next = p + group.length;
        const Group low = next < end ? GroupAt<Checked>(next, end) : Group{};
        if (low.length == 0 || !IsLowSurrogate(low.unit)) return stopped(WriteStop::LoneSurrogate, unit);
        o = WriteUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low.unit - 0xDC00u), o);
        p = next + low.length;
    }
    return stopped(WriteStop::Done);
}


WriteResult EscapeValue(std::string_view value, std::size_t from, std::size_t until, EscapeMode mode, char* out) {
    return Escape<false>(value, from, until < value.size() ? until : value.size(), mode, out);
}

// The lines of `text` from `from`, a line's start, on: through every LF,
// up to the end of the text or the first stop of another kind.
conversion::detail::LinesResult RunLines(const WriteResult& run, const LineTrack& track) {
    return {run, track.lines, track.lineStart, track.lineOut};
}

conversion::detail::LinesResult EscapeLines(std::string_view text, std::size_t from, EscapeMode mode, char* out) {
    LineTrack track{0, from, out};
    return RunLines(Escape<true, true>(text, from, text.size(), mode, out, &track), track);
}

conversion::detail::LinesResult UnescapeLines(std::string_view text, std::size_t from, char* out) {
    LineTrack track{0, from, out};
    return RunLines(Unescape<true, true>(text, from, text.size(), out, &track), track);
}

WriteResult UnescapeValue(std::string_view value, std::size_t from, std::size_t until, char* out) {
    return Unescape<false>(value, from, until < value.size() ? until : value.size(), out);
}

std::optional<char16_t> FindLoneSurrogate(std::string_view value) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(value.data());
    const unsigned char* const end = begin + value.size();
    // unescape() steps over no '%' and no ED lead without looking at it: a
    // group is made of hex digits after its '%', and ED never continues a
    // sequence. So looking at each of them in turn sees every group.
    for (std::size_t at = conversion::detail::FindAnyByteOf<'%', '\xED'>(value, 0); at < value.size();) {
        const unsigned char* const p = begin + at;
        const Group group = GroupAt<false>(p, end);
        if (group.length == 0) {
            at = conversion::detail::FindAnyByteOf<'%', '\xED'>(value, at + 1);
            continue;
        }
        if (IsLowSurrogate(group.unit)) return group.unit;
        std::size_t next = at + group.length;
        if (IsHighSurrogate(group.unit)) {
            const Group low = next < value.size() ? GroupAt<false>(p + group.length, end) : Group{};
            if (low.length == 0 || !IsLowSurrogate(low.unit)) return group.unit;
            next += low.length;
        }
        at = conversion::detail::FindAnyByteOf<'%', '\xED'>(value, next);
    }
    return std::nullopt;
}


// This implementation's kernel, for the dispatch.
constexpr conversion::kernels::Utf8Kernel MakeKernel(std::string_view name) {
    return {name, EscapeLines, UnescapeLines, EscapeValue, UnescapeValue, FindLoneSurrogate};
}

}  // namespace
