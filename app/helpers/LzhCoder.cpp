/*
 * LZHUF coding and decoding that agree through identical state. The Encoder slides a 4096-byte
 * ring over the input and keeps, for each first byte, a binary search tree of the ring's strings
 * to find the longest match. Each literal or match length goes through the adaptive HuffmanTree,
 * each match position through the fixed PositionCode, and BitWriter packs the bits. decode starts
 * with the same ring contents and the same tree, and it calls update for every symbol in the same
 * order as the coder; if the two ever diverged, every later symbol would decode wrong.
 */
#include "app/helpers/LzhCoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orv {
namespace {

constexpr int N = 4096;                    // ring size
constexpr int F = 60;                      // look-ahead size, longest match
constexpr int Threshold = 2;               // matches longer than this are coded as matches
constexpr int Nil = N;                     // no node in the search trees
// 256 - 2 + 60 = 314 symbols. Symbol 253 + length codes a match, so length 3 is 256 and length 60
// is 313.
constexpr int NChar = 256 - Threshold + F; // literals 0..255, match lengths 3..60 as 256..313
// A full binary tree over 314 leaves has 627 nodes, which makes Root node 626.
constexpr int T = NChar * 2 - 1;           // nodes of the Huffman tree
constexpr int Root = T - 1;
constexpr unsigned MaxFreq = 0x8000; // the tree is rebuilt when the root reaches this

// The fixed code of the upper six bits of a match position: lengths 3..8, canonical codes.
struct PositionCode {
    std::uint8_t len[64];
    std::uint8_t code[64];    // left-aligned in 8 bits
    std::uint8_t byCode[256]; // decoding: the first 8 bits read -> upper six bits
    std::uint8_t lenByCode[256];
};

const PositionCode& positionCode() {
    static const PositionCode table = [] {
        PositionCode p{};
        // One code of length 3, three of length 4, eight of 5, twelve of 6, twenty-four of 7 and
        // sixteen of 8: 64 codes whose lengths fill the 8-bit space exactly. For example, entry 0
        // is code 000 and covers 8-bit values 0..31; entry 1 is 0010 and covers 32..47.
        const int counts[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
        int i = 0;
        unsigned code = 0;
        for (int len = 3; len <= 8; ++len) {
            for (int k = 0; k < counts[len]; ++k, ++i) {
                p.len[i] = static_cast<std::uint8_t>(len);
                p.code[i] = static_cast<std::uint8_t>(code);
                // Every 8-bit value that starts with this code maps to the entry, so the decoder
                // can look up any 8 bits it reads and get the entry and its true length.
                for (unsigned b = code; b < code + (1u << (8 - len)); ++b) {
                    p.byCode[b] = static_cast<std::uint8_t>(i);
                    p.lenByCode[b] = static_cast<std::uint8_t>(len);
                }
                code += 1u << (8 - len);
            }
        }
        return p;
    }();
    return table;
}

// The adaptive Huffman tree shared by coder and decoder: leaves are the NChar symbols, kept in
// order of frequency so that a sibling pair is always (2k, 2k+1).
struct HuffmanTree {
    // freq[T] is the sentinel that stops the upward scan in update.
    unsigned freq[T + 1];
    int prnt[T + NChar]; // parent of each node; prnt[T + c] is the node holding symbol c
    int son[T];          // first child of each node, or T + symbol for a leaf

    void start() {
        for (int i = 0; i < NChar; ++i) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        // Sibling leaves (i, i+1) join into node j. For example, node 314 holds leaves 0 and 1,
        // with frequency 2.
        for (int i = 0, j = NChar; j <= Root; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
        }
        freq[T] = 0xffff; // sentinel above every real frequency
        // A parent of 0 at the root is what ends the upward walk in update.
        prnt[Root] = 0;
    }

    // Halves the frequencies and rebuilds the tree.
    void reconst() {
        // Gathers the leaves to the front with their counts halved, rounding up, so a count of 1
        // stays 1 and no symbol drops to zero.
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        // Each new sum of a pair is inserted at its sorted position by shifting the higher freq
        // and son entries up one place, which keeps frequencies in ascending order.
        for (int i = 0, k2 = NChar; k2 < T; i += 2, ++k2) {
            const unsigned f = freq[i] + freq[i + 1];
            freq[k2] = f;
            int k = k2 - 1;
            while (f < freq[k])
                --k;
            ++k;
            const int moved = k2 - k;
            std::memmove(&freq[k + 1], &freq[k], sizeof(freq[0]) * moved);
            freq[k] = f;
            std::memmove(&son[k + 1], &son[k], sizeof(son[0]) * moved);
            son[k] = i;
        }
        // Parents are rebuilt from son in one pass, because the shifts above moved nodes around.
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            if (k >= T)
                prnt[k] = i;
            else
                prnt[k] = prnt[k + 1] = i;
        }
    }

    // Counts one more occurrence of symbol c, swapping nodes to keep the frequency order.
    void update(int c) {
        if (freq[Root] == MaxFreq) reconst();
        c = prnt[c + T];
        do {
            const unsigned k = ++freq[c];
            int l = c + 1;
            // If the raised count passes its neighbour, the scan finds the last node still below
            // it (the sentinel stops the scan), and the two swap places. This keeps the frequency
            // order, and so the sibling-pair layout, intact.
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;

                // The subtrees are exchanged by fixing the parents of each node's children; a leaf
                // has only one entry to fix, an inner node two (son and son+1).
                const int i = son[c];
                prnt[i] = l;
                if (i < T) prnt[i + 1] = l;

                const int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T) prnt[j + 1] = c;
                son[c] = j;

                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }
};

class BitWriter {
public:
    QByteArray bytes;
    // The low `count` bits of `value`, most significant first.
    void put(int count, std::uint64_t value) {
        // Writes the most significant bit first and emits each byte as soon as eight bits have
        // collected.
        for (int i = count - 1; i >= 0; --i) {
            m_acc = static_cast<std::uint8_t>((m_acc << 1) | ((value >> i) & 1u));
            if (++m_bits == 8) {
                bytes.append(static_cast<char>(m_acc));
                m_acc = 0;
                m_bits = 0;
            }
        }
    }
    void flush() {
        // The last partial byte is padded with zero bits on the low side.
        if (m_bits > 0) bytes.append(static_cast<char>(m_acc << (8 - m_bits)));
        m_acc = 0;
        m_bits = 0;
    }

private:
    std::uint8_t m_acc = 0;
    int m_bits = 0;
};

class BitReader {
public:
    explicit BitReader(const QByteArray& b)
        : m_data(reinterpret_cast<const std::uint8_t*>(b.constData())), m_size(b.size()) {}
    unsigned bit() {
        // Running out of bits before `length` bytes are decoded is reported here, since every read
        // of coded bits passes through this check.
        if ((m_pos >> 3) >= m_size) throw LzError("compressed data ends before the expanded length");
        const unsigned b = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u;
        ++m_pos;
        return b;
    }
    unsigned bits(int count) {
        unsigned v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 1) | bit();
        return v;
    }
    // Whole bytes never touched by the decoder.
    qint64 unusedBytes() const { return m_size - static_cast<qint64>((m_pos + 7) >> 3); }

private:
    const std::uint8_t* m_data;
    qint64 m_size;
    qint64 m_pos = 0; // in bits
};

// The LZ side of the coder: binary search trees over the strings of the ring.
class Encoder {
public:
    Encoder() { std::memset(m_text, 0, sizeof m_text); }

    QByteArray run(const QByteArray& data) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(data.constData());
        const qint64 size = data.size();
        qint64 next = 0;
        m_huff.start();
        initTree();
        // `r` is the position being coded and `s` the oldest byte, which is overwritten next. The
        // F strings before `r` are spaces, which is exactly what the decoder's ring holds at the
        // start.
        int s = 0, r = N - F;
        std::memset(m_text, ' ', r);
        int len = 0;
        // `len` counts the look-ahead bytes not yet coded.
        for (; len < F && next < size; ++len)
            m_text[r + len] = in[next++];
        // Inserting the space-filled strings before `r` lets early runs of spaces be coded as
        // matches; the final insertNode(r) leaves the match for the first position in
        // m_matchLength.
        for (int i = 1; i <= F; ++i)
            insertNode(r - i);
        insertNode(r);
        do {
            // A match found against the stale ring may run past the bytes that remain.
            if (m_matchLength > len) m_matchLength = len;
            // A match of two bytes or fewer is cheaper as a literal, and coding then advances by
            // one byte.
            if (m_matchLength <= Threshold) {
                m_matchLength = 1;
                encodeChar(m_text[r]);
            } else {
                encodeChar(255 - Threshold + m_matchLength);
                encodePosition(m_matchPosition);
            }
            const int lastMatchLength = m_matchLength;
            int i = 0;
            for (; i < lastMatchLength && next < size; ++i) {
                const std::uint8_t c = in[next++];
                deleteNode(s);
                m_text[s] = c;
                // The first F-1 bytes are mirrored past N, so that insertNode can compare up to F
                // bytes at p+i without wrapping.
                if (s < F - 1) m_text[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                insertNode(r);
            }
            // After the input ends, the window still slides for the rest of the match, but no new
            // strings are inserted once `len` reaches zero.
            while (i++ < lastMatchLength) {
                deleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len) insertNode(r);
            }
        } while (len > 0);
        m_out.flush();
        return m_out.bytes;
    }

private:
    void initTree() {
        for (int i = N + 1; i <= N + 256; ++i)
            m_rson[i] = Nil;
        for (int i = 0; i < N; ++i)
            m_dad[i] = Nil;
    }

    // Inserts the string at r into its tree and finds the longest match among the strings there.
    void insertNode(int r) {
        // Starting at 1 makes the first step go right from the root for the first byte.
        int cmp = 1;
        const std::uint8_t* key = &m_text[r];
        int p = N + 1 + key[0];
        m_rson[r] = m_lson[r] = Nil;
        m_matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (m_rson[p] != Nil) {
                    p = m_rson[p];
                } else {
                    m_rson[p] = r;
                    m_dad[r] = p;
                    return;
                }
            } else {
                if (m_lson[p] != Nil) {
                    p = m_lson[p];
                } else {
                    m_lson[p] = r;
                    m_dad[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < F; ++i)
                if ((cmp = key[i] - m_text[p + i]) != 0) break;
            if (i > Threshold) {
                // For example, with r = 100 and p = 90 this gives distance 9, and the decoder's
                // from = r - 9 - 1 lands back on 90.
                const int distance = ((r - p) & (N - 1)) - 1;
                if (i > m_matchLength) {
                    m_matchPosition = distance;
                    if ((m_matchLength = i) >= F) break;
                } else if (i == m_matchLength && distance < m_matchPosition) {
                    m_matchPosition = distance;
                }
            }
        }
        // A full-length match: r takes p's place in the tree.
        m_dad[r] = m_dad[p];
        m_lson[r] = m_lson[p];
        m_rson[r] = m_rson[p];
        m_dad[m_lson[p]] = r;
        m_dad[m_rson[p]] = r;
        if (m_rson[m_dad[p]] == p)
            m_rson[m_dad[p]] = r;
        else
            m_lson[m_dad[p]] = r;
        m_dad[p] = Nil;
    }

    void deleteNode(int p) {
        if (m_dad[p] == Nil) return;
        int q;
        if (m_rson[p] == Nil) {
            q = m_lson[p];
        } else if (m_lson[p] == Nil) {
            q = m_rson[p];
        } else {
            // With two children, the rightmost node of the left subtree (p's predecessor in string
            // order) takes p's place.
            q = m_lson[p];
            if (m_rson[q] != Nil) {
                do {
                    q = m_rson[q];
                } while (m_rson[q] != Nil);
                m_rson[m_dad[q]] = m_lson[q];
                m_dad[m_lson[q]] = m_dad[q];
                m_lson[q] = m_lson[p];
                m_dad[m_lson[p]] = q;
            }
            m_rson[q] = m_rson[p];
            m_dad[m_rson[p]] = q;
        }
        m_dad[q] = m_dad[p];
        if (m_rson[m_dad[p]] == p)
            m_rson[m_dad[p]] = q;
        else
            m_lson[m_dad[p]] = q;
        m_dad[p] = Nil;
    }

    void encodeChar(int c) {
        std::uint64_t code = 0;
        int len = 0;
        int k = m_huff.prnt[c + T];
        do {
            // Walking from leaf to root, k & 1 tells which sibling of its pair the node is; bits
            // nearer the root end up more significant, so put writes them first.
            code |= static_cast<std::uint64_t>(k & 1) << len;
            ++len;
        } while ((k = m_huff.prnt[k]) != Root);
        m_out.put(len, code);
        // The count is updated only after the symbol is written, just as decode walks the tree
        // first and updates after.
        m_huff.update(c);
    }

    void encodePosition(int c) {
        const PositionCode& pc = positionCode();
        const int upper = c >> 6;
        // The code is stored left-aligned in 8 bits, so it is shifted down to its true length. The
        // lower six bits follow it verbatim.
        m_out.put(pc.len[upper], pc.code[upper] >> (8 - pc.len[upper]));
        m_out.put(6, static_cast<unsigned>(c) & 0x3f);
    }

    std::uint8_t m_text[N + F - 1];
    int m_lson[N + 1];
    int m_rson[N + 257]; // N+1 .. N+256: the roots of the 256 trees, by first byte
    int m_dad[N + 1];
    int m_matchPosition = 0;
    int m_matchLength = 0;
    HuffmanTree m_huff;
    BitWriter m_out;
};

} // namespace

QByteArray LzhCoder::encode(const QByteArray& data) {
    // Empty input gives no coded bytes, which decode accepts for length 0.
    if (data.isEmpty()) return {};
    // Encoder holds tens of kilobytes of arrays and is allocated on the heap.
    auto encoder = std::make_unique<Encoder>();
    return encoder->run(data);
}

QByteArray LzhCoder::decode(const QByteArray& coded, qint64 length) {
    if (length < 0) throw LzError("negative expanded length");
    // A match of 60 bytes takes at least 10 bits: no honest stream expands 64-fold.
    if (length > 64 * static_cast<qint64>(coded.size()) + 64)
        throw LzError("expanded length does not fit the compressed data");
    QByteArray out;
    if (length == 0) {
        // Zero length is valid only with no coded bytes at all.
        if (!coded.isEmpty()) throw LzError("compressed data left over after the expanded length");
        return out;
    }
    out.resize(length);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    auto huff = std::make_unique<HuffmanTree>();
    huff->start();
    std::uint8_t text[N];
    // These ring contents match the encoder's: spaces before N-F and zeros in the look-ahead.
    std::memset(text, ' ', N - F);
    std::memset(text + N - F, 0, F);
    int r = N - F;
    BitReader in(coded);
    const PositionCode& pc = positionCode();
    qint64 count = 0;
    while (count < length) {
        // Each bit read picks son or son+1 until a leaf, which is stored as T + symbol.
        int c = huff->son[Root];
        while (c < T)
            c = huff->son[c + static_cast<int>(in.bit())];
        c -= T;
        huff->update(c);
        if (c < 256) {
            dst[count++] = static_cast<std::uint8_t>(c);
            text[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & (N - 1);
            continue;
        }
        // These 8 bits hold the code and the first (8 - len) low bits, so len - 2 more bits
        // complete the six low bits. For example, a 3-bit code is followed by 5 low bits in this
        // read and needs 1 more.
        unsigned i = in.bits(8);
        const unsigned upper = pc.byCode[i];
        for (int extra = pc.lenByCode[i] - 2; extra > 0; --extra)
            i = (i << 1) | in.bit();
        const int position = static_cast<int>((upper << 6) | (i & 0x3f));
        // This inverts the encoder's distance ((r - p) & (N - 1)) - 1.
        const int from = (r - position - 1) & (N - 1);
        const int matchLength = c - 255 + Threshold;
        if (count + matchLength > length) throw LzError("compressed data runs past the expanded length");
        for (int k = 0; k < matchLength; ++k) {
            // Byte-by-byte copying lets a match read bytes that this same loop has just written.
            const std::uint8_t b = text[(from + k) & (N - 1)];
            dst[count++] = b;
            text[r] = b;
            r = (r + 1) & (N - 1);
        }
    }
    if (in.unusedBytes() > 1) throw LzError("compressed data left over after the expanded length");
    return out;
}

} // namespace orv
