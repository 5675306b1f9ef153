/*
 * Turns a clip held in memory into the bytes of a Smacker file, and a track's samples into one
 * audio payload. Pictures are cut into 4 by 4 blocks and walked twice by the same code: the first
 * walk counts the values of the four big tables, Huffman codes are built from those counts, and
 * the second walk writes each frame's bits with them. Both walks must therefore make the same
 * calls in the same order, with caches that change alike, or a value would meet a code that was
 * not made for it. Palette and audio chunks are built apart from this and put before the video
 * data of their frame. The header comes first in the file but is filled in last, when all sizes
 * are known.
 */
#include "tools/halvwrite/smacker_writer.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "halvkit/core/byte_io.h"

namespace halvwrite {

namespace {

// The fields put at fixed offsets end at byte 100, after seven track descriptors from byte 72 on;
// the frame sizes begin only at this offset.
constexpr std::size_t kHeader = 104;
constexpr unsigned kDeepestCode = 48;

// Block runs as the type value's six bits give them: 1 to 59, then 128 to 2048.
std::uint32_t run_of(std::uint32_t index) {
    // Index 58 gives 59, index 59 jumps to 128 and index 63 gives 2048, so lengths of 60 to 127
    // have no index and need several runs.
    return index < 59 ? index + 1 : 128u << (index - 59);
}

// The largest run that fits in `left` blocks.
std::uint32_t run_index(std::uint32_t left) {
    // Searched from the top, so the first fit is the longest. For 100 blocks, indices 63 to 59 are
    // too long and 58 (59 blocks) is returned, which leaves 41 for the next run. Callers pass at
    // least 1; for 0 the result would still stand for one block.
    for (std::uint32_t i = 64; i-- > 0;) {
        if (run_of(i) <= left) return i;
    }
    return 0;
}

// A prefix code over symbols 0 to n - 1: a Huffman tree from their weights,
// each inner node's "0" child first. Ties go to the symbol or node made
// first, so the same weights give the same code everywhere.
struct Prefix {
    // A leaf has both children at -1, and only there does the symbol count. Children are positions
    // in the node vector, so they stay good while it grows.
    struct Node {
        int zero = -1;
        int one = -1;
        std::uint32_t symbol = 0;
    };
    // The first branch from the root is bit 0, because the bit writer sends the lowest bit first.
    struct Code {
        std::uint64_t bits = 0;
        unsigned length = 0;
    };
    std::vector<Node> nodes;
    int root = 0;
    std::vector<Code> codes;

    void emit(LsbBits& out, std::uint32_t symbol) const {
        out.bits(codes[symbol].bits, codes[symbol].length);
    }
    // Inner nodes as a 1 before their two subtrees, leaves as a 0 and what
    // `leaf` writes.
    void write(LsbBits& out, const std::function<void(std::uint32_t)>& leaf) const { write(out, root, leaf); }

private:
    // Goes down in the same zero-before-one order as the code assignment, so a reader that
    // rebuilds the tree from these bits gets the same codes. A tree of one leaf is a single 0 bit
    // and the leaf.
    void write(LsbBits& out, int at, const std::function<void(std::uint32_t)>& leaf) const {
        const Node& node = nodes[static_cast<std::size_t>(at)];
        if (node.zero < 0) {
            out.bit(false);
            leaf(node.symbol);
            return;
        }
        out.bit(true);
        write(out, node.zero, leaf);
        write(out, node.one, leaf);
    }
};

// Walks the tree, stores each leaf's path as its code and returns the greatest depth. The one
// branch sets the bit numbered by the current depth: going zero, then one gives bits 2 with length
// 2.
unsigned assign_codes(Prefix& prefix, int at, std::uint64_t bits, unsigned length) {
    const Prefix::Node& node = prefix.nodes[static_cast<std::size_t>(at)];
    if (node.zero < 0) {
        if (length <= 64) prefix.codes[node.symbol] = {bits, length};
        return length;
    }
    const int one = node.one;
    const unsigned a = assign_codes(prefix, node.zero, bits, length + 1);
    const unsigned b = assign_codes(prefix, one, bits | std::uint64_t{1} << length, length + 1);
    return std::max(a, b);
}

// Weights 5, 1, 1 show the order: symbols 1 and 2 join first into a node of weight 2, which
// becomes the root's zero child, and symbol 0 its one child. Symbol 0 then takes one bit and the
// others two. A single weight gives a root that is a leaf, with a code of no bits. At least one
// weight is needed, since the root is taken from the queue.
Prefix huffman(std::vector<std::uint64_t> weights) {
    Prefix prefix;
    prefix.codes.resize(weights.size());
    using Entry = std::tuple<std::uint64_t, std::size_t, int>;  // weight, order, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t s = 0; s < weights.size(); ++s) {
        // Leaves come first, so node s is the leaf of symbol s, and its order number is s too.
        prefix.nodes.push_back({-1, -1, static_cast<std::uint32_t>(s)});
        queue.emplace(weights[s], s, static_cast<int>(s));
    }
    std::size_t order = weights.size();
    while (queue.size() > 1) {
        const auto [wa, oa, a] = queue.top();
        queue.pop();
        const auto [wb, ob, b] = queue.top();
        queue.pop();
        prefix.nodes.push_back({a, b, 0});
        // Order numbers go on from the number of leaves, so at equal weight a leaf is taken before
        // an inner node.
        queue.emplace(wa + wb, order++, static_cast<int>(prefix.nodes.size() - 1));
    }
    prefix.root = std::get<2>(queue.top());
    // Skewed weights can make a code longer than the readers' depth limit;
    // equal weights then give a balanced tree.
    if (assign_codes(prefix, prefix.root, 0, 0) > kDeepestCode)
        return huffman(std::vector<std::uint64_t>(weights.size(), 1));
    return prefix;
}

// A table of byte values from how often each is coded; absent (decoding 0
// from no bits) when no value but 0 is coded.
struct ByteCode {
    std::vector<std::uint8_t> values;
    std::array<std::uint32_t, 256> index{};
    Prefix prefix;
    bool absent = true;

    // Gives the values in use consecutive symbols in rising order, as the Huffman code wants them
    // without gaps.
    explicit ByteCode(const std::array<std::uint64_t, 256>& counts) {
        std::vector<std::uint64_t> weights;
        for (std::size_t v = 0; v < counts.size(); ++v) {
            if (counts[v] == 0) continue;
            index[v] = static_cast<std::uint32_t>(values.size());
            values.push_back(static_cast<std::uint8_t>(v));
            weights.push_back(counts[v]);
        }
        // A lone value other than 0 still needs its tree, or the reader could not learn it. For a
        // lone 7 the tree is one leaf, and each later use of it costs no bits.
        absent = values.empty() || (values.size() == 1 && values[0] == 0);
        if (!absent) prefix = huffman(std::move(weights));
    }
    // The value must have been among those counted; an uncounted one has index 0 and would come
    // out as the first symbol.
    void emit(LsbBits& out, std::uint8_t v) const {
        if (!absent) prefix.emit(out, index[v]);
    }
    // The presence bit, the tree and its closing bit.
    void write(LsbBits& out) const {
        out.bit(!absent);
        if (absent) return;
        prefix.write(out, [&](std::uint32_t s) { out.bits(values[s], 8); });
        out.bit(false);
    }
};

// Shift 0 gives the table of low bytes, shift 8 that of the high bytes.
ByteCode byte_code_of(std::span<const std::uint32_t> values, unsigned shift) {
    std::array<std::uint64_t, 256> counts{};
    for (const std::uint32_t v : values) ++counts[(v >> shift) & 0xFF];
    return ByteCode(counts);
}

// The values a big table decoded last, as the reader keeps them.
struct Cache {
    std::array<std::uint32_t, 3> slots{};

    // Where a value fills several slots the lowest is taken. A fresh cache holds three zeros, so a
    // 0 at the start of a frame is a hit in slot 0.
    int hit(std::uint32_t v) const {
        for (int k = 0; k < 3; ++k) {
            if (slots[static_cast<std::size_t>(k)] == v) return k;
        }
        return -1;
    }
    // Only the newest slot is compared, so a value found further back is put in front without
    // being taken out: 5, 7, 9 becomes 7, 5, 7 after a 7. The reader's slots move the same way, so
    // a tidier cache would put the two out of step.
    void push(std::uint32_t v) {
        if (v == slots[0]) return;
        slots[2] = slots[1];
        slots[1] = slots[0];
        slots[0] = v;
    }
};

// What the first pass learns of one big table: how often each value is coded
// as itself and each cache leaf is taken.
struct TableUse {
    std::vector<std::uint64_t> direct = std::vector<std::uint64_t>(65536, 0);
    std::array<std::uint64_t, 3> cached{};
    bool used = false;
    bool any_value = false;  // a value other than 0 decoded
};

// The code of one big table: its leaf values (direct ones, then in cached
// form the three escape values), their two byte tables and the escapes.
struct BigCode {
    bool absent = true;
    bool cached = false;
    std::vector<std::uint32_t> leaves;
    std::vector<std::uint32_t> index = std::vector<std::uint32_t>(65536, 0);
    std::array<std::uint32_t, 3> escapes{};
    std::optional<ByteCode> low;
    std::optional<ByteCode> high;
    Prefix prefix;

    // Leaves, index and weights are filled side by side, so a symbol is a position in the leaves.
    // The direct values must be in place before the escapes are picked, and the escapes before the
    // two byte tables are made, which have to cover each leaf.
    BigCode(const TableUse& use, SmackerEscapes mode) {
        absent = !use.any_value;
        if (absent) return;
        cached = mode == SmackerEscapes::cached;
        std::vector<std::uint64_t> weights;
        for (std::uint32_t v = 0; v < 65536; ++v) {
            if (use.direct[v] == 0) continue;
            index[v] = static_cast<std::uint32_t>(leaves.size());
            leaves.push_back(v);
            weights.push_back(use.direct[v]);
        }
        // Escapes are values never coded as themselves, from the top down.
        std::uint32_t candidate = 0xFFFF;
        // With 0xFFFF coded directly and the values below it free, the escapes are 0xFFFE, 0xFFFD
        // and 0xFFFC. They are chosen and written in both modes, but become leaves only in the
        // cached one.
        for (std::uint32_t& escape : escapes) {
            while (use.direct[candidate] != 0) --candidate;
            escape = candidate--;
        }
        if (cached) {
            for (std::size_t k = 0; k < 3; ++k) {
                leaves.push_back(escapes[k]);
                // A slot that was not hit has weight 0 and still gets a leaf, which keeps the
                // three cache leaves together at the end.
                weights.push_back(use.cached[k]);
            }
        }
        // Each leaf counts once here however often the pictures use it, because these tables code
        // the leaves of the tree and not the pictures.
        low.emplace(byte_code_of(leaves, 0));
        high.emplace(byte_code_of(leaves, 8));
        prefix = huffman(std::move(weights));
    }
    std::uint32_t direct_symbol(std::uint32_t v) const { return index[v]; }
    // The escapes are the last three leaves: with 10 leaves, slot 0 is symbol 7. This holds only
    // for a table in cached form.
    std::uint32_t cache_symbol(int k) const {
        return static_cast<std::uint32_t>(leaves.size() - 3 + static_cast<std::size_t>(k));
    }
    // A tree of n leaves has 2n - 1 nodes, and three entries are added: 5 leaves give 12. An
    // absent table gives 4, the same as a tree of one leaf.
    std::uint32_t node_count() const {
        return leaves.empty() ? 4 : static_cast<std::uint32_t>(2 * leaves.size() - 1 + 3);
    }
    // The byte tables and escapes go before the tree, since a reader needs the first to decode a
    // leaf and the second to tell a cache leaf from a plain value.
    void write(LsbBits& out) const {
        out.bit(!absent);
        if (absent) return;
        low->write(out);
        high->write(out);
        for (const std::uint32_t escape : escapes) out.bits(escape, 16);
        prefix.write(out, [&](std::uint32_t s) {
            low->emit(out, static_cast<std::uint8_t>(leaves[s]));
            high->emit(out, static_cast<std::uint8_t>(leaves[s] >> 8));
        });
        out.bit(false);
    }
};

// The first pass: counts what each table codes.
struct CountingSink {
    std::array<TableUse, 4>& uses;
    const std::array<SmackerEscapes, 4>& modes;
    std::array<Cache, 4> caches{};

    // The caches start anew with each frame in both passes, so what one frame codes does not
    // depend on the frame before it.
    void frame() { caches = {}; }
    // The value must be below 65536, as it indexes the direct counts. A cache hit is counted for
    // its slot only and adds nothing to the weight of the value itself.
    void value(std::size_t table, std::uint32_t v) {
        TableUse& use = uses[table];
        use.used = true;
        if (v != 0) use.any_value = true;
        Cache& cache = caches[table];
        const int k = modes[table] == SmackerEscapes::cached ? cache.hit(v) : -1;
        if (k >= 0) {
            ++use.cached[static_cast<std::size_t>(k)];
        } else {
            ++use.direct[v];
        }
        cache.push(v);
    }
    // Raw bits go past the tables, so there is nothing to count.
    void bits(std::uint32_t, unsigned) {}
};

// The second pass: writes the codes.
struct EmittingSink {
    LsbBits& out;
    const std::array<std::optional<BigCode>, 4>& codes;
    std::array<Cache, 4> caches{};

    void frame() { caches = {}; }
    // Repeats the choice between slot and direct value made while counting, so each symbol asked
    // for here has a leaf. An absent table writes nothing, as the reader takes 0 from it without
    // reading a bit.
    void value(std::size_t table, std::uint32_t v) {
        const BigCode& code = *codes[table];
        Cache& cache = caches[table];
        if (!code.absent) {
            const int k = code.cached ? cache.hit(v) : -1;
            code.prefix.emit(out, k >= 0 ? code.cache_symbol(k) : code.direct_symbol(v));
        }
        cache.push(v);
    }
    void bits(std::uint32_t v, unsigned n) { out.bits(v, n); }
};

// Both sides are rounded up to multiples of 4, so that whole blocks cover the picture.
struct BlockPicture {
    std::uint32_t width = 0;   // padded
    std::uint32_t height = 0;  // padded
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// A width of 5 becomes 8. The padding, and any pixels the frame is too short to give, are colour
// 0.
BlockPicture padded_picture(const SmackerClip& clip, const SmackerFrame& frame) {
    BlockPicture p{(clip.width + 3) & ~3u, (clip.height + 3) & ~3u, {}};
    p.pixels.assign(std::size_t{p.width} * p.height, 0);
    for (std::uint32_t y = 0; y < clip.height; ++y) {
        for (std::uint32_t x = 0; x < clip.width; ++x) {
            const std::size_t from = std::size_t{y} * clip.width + x;
            // Source and target rows have different lengths, so each index is worked out with its
            // own width.
            if (from < frame.pixels.size()) p.pixels[std::size_t{y} * p.width + x] = frame.pixels[from];
        }
    }
    return p;
}

// How a block is coded: its kind (0 two-colour, 1 full, 2 skip, 3 solid),
// a full block's sub-mode (0 normal, 1 double, 2 half) and a solid colour.
struct BlockForm {
    std::uint8_t kind = 2;
    std::uint8_t mode = 0;
    std::uint8_t colour = 0;
    // Runs are made of equal forms, so mode and colour must stay 0 where the kind does not use
    // them; a stray value would break a run in two.
    bool operator==(const BlockForm&) const = default;
};

using Block = std::array<std::array<std::uint8_t, 4>, 4>;

Block block_at(const BlockPicture& p, std::uint32_t bx, std::uint32_t by) {
    Block b{};
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) b[y][x] = p.at(bx * 4 + x, by * 4 + y);
    }
    return b;
}

// Tests the cheapest forms first. An unchanged block is skipped even if it is of one colour, and
// the sub-modes are reached only with three or more colours.
BlockForm form_of(const Block& now, const Block& before, bool sub_modes) {
    if (now == before) return {2, 0, 0};
    std::vector<std::uint8_t> colours;
    for (const auto& row : now) colours.insert(colours.end(), row.begin(), row.end());
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() == 1) return {3, 0, colours[0]};
    if (colours.size() == 2) return {0, 0, 0};
    // Rows equal in pairs allow the half form. If the pixels in each row are equal in pairs as
    // well, the block is four squares of 2 by 2 and the double form does.
    if (sub_modes && now[0] == now[1] && now[2] == now[3]) {
        const bool pairs = now[0][0] == now[0][1] && now[0][2] == now[0][3] && now[2][0] == now[2][1] &&
                           now[2][2] == now[2][3];
        return {1, static_cast<std::uint8_t>(pairs ? 1 : 2), 0};
    }
    return {1, 0, 0};
}

// The left pixel is the low byte: 3 and 5 give 0x0503.
std::uint32_t pixel_pair(std::uint8_t left, std::uint8_t right) {
    return left | std::uint32_t{right} << 8;
}

template <typename Sink>
void code_block(const Block& b, const BlockForm& form, Sink& sink) {
    // The larger colour goes in the high byte and a set bit in the map means that colour, with bit
    // 0 at the top left. A block of 3s with a single 9 in that corner gives the pair 0x0903 and
    // the map 1.
    if (form.kind == 0) {
        std::uint8_t c0 = b[0][0];
        std::uint8_t c1 = b[0][0];
        for (const auto& row : b) {
            for (const std::uint8_t c : row) {
                c0 = std::min(c0, c);
                c1 = std::max(c1, c);
            }
        }
        std::uint32_t map = 0;
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                if (b[y][x] == c1) map |= 1u << (y * 4 + x);
            }
        }
        sink.value(1, pixel_pair(c0, c1));
        sink.value(0, map);
        return;
    }
    // Skipped and solid blocks have no values of their own; the type value has said it all.
    if (form.kind != 1) return;
    // One pixel stands for each 2 by 2 square, so two values do: the upper two squares, then the
    // lower two.
    if (form.mode == 1) {
        sink.value(2, pixel_pair(b[0][0], b[0][2]));
        sink.value(2, pixel_pair(b[2][0], b[2][2]));
        return;
    }
    // The right half of a row goes before the left. A normal block takes eight values, while a
    // half block takes four, from rows 0 and 2 only, since rows 1 and 3 repeat them.
    for (std::size_t y = 0; y < 4; y += form.mode == 2 ? 2 : 1) {
        sink.value(2, pixel_pair(b[y][2], b[y][3]));
        sink.value(2, pixel_pair(b[y][0], b[y][1]));
    }
}

// One frame's video data: runs of blocks of one form, each a type value,
// version 4's sub-mode bits for full blocks, then every block's values.
template <typename Sink>
void code_picture(const SmackerClip& clip, const BlockPicture& now, const BlockPicture& before, Sink& sink) {
    sink.frame();
    const std::uint32_t across = now.width / 4;
    const std::uint32_t blocks = across * (now.height / 4);
    // Version 2 has no bits to name a sub-mode, so its full blocks must all be normal.
    const bool sub_modes = clip.version == 4 && clip.sub_modes;
    std::vector<BlockForm> forms(blocks);
    std::vector<Block> contents(blocks);
    for (std::uint32_t i = 0; i < blocks; ++i) {
        contents[i] = block_at(now, i % across, i / across);
        forms[i] = form_of(contents[i], block_at(before, i % across, i / across), sub_modes);
    }
    std::uint32_t i = 0;
    while (i < blocks) {
        std::uint32_t same = 1;
        while (i + same < blocks && forms[i + same] == forms[i]) ++same;
        // A stretch of 200 equal forms goes out as runs of 128, 59 and 13, each with its own type
        // value.
        const std::uint32_t index = run_index(same);
        const std::uint32_t run = run_of(index);
        const BlockForm& form = forms[i];
        // The kind takes bits 0 and 1, the run index bits 2 to 7 and a solid colour the high byte.
        // One solid block of colour 9 gives 0x0903.
        sink.value(3, form.kind | index << 2 | (form.kind == 3 ? std::uint32_t{form.colour} << 8 : 0));
        if (clip.version == 4 && form.kind == 1) {
            // In the stream these are 0 for normal, 1 then 0 for double, and 1 then 1 for half.
            // They are sent once for the run, and for normal blocks even when the clip has
            // sub-modes off.
            if (form.mode == 0) sink.bits(0, 1);
            if (form.mode == 1) sink.bits(1, 2);
            if (form.mode == 2) sink.bits(3, 2);
        }
        for (std::uint32_t k = 0; k < run; ++k) code_block(contents[i + k], form, sink);
        i += run;
    }
}

Bytes palette_chunk_data(const std::vector<SmackerPaletteOp>& ops) {
    Bytes out;
    for (const SmackerPaletteOp& op : ops) {
        switch (op.kind) {
            case SmackerPaletteOp::Kind::skip:
                // The top bits tell the entries apart: 0x80 marks a skip and 0x40 a copy, while a
                // colour's first byte of at most 63 has neither. The count is stored less one, so
                // 64 copied entries give 0x7F.
                out.push_back(static_cast<std::uint8_t>(0x80 | (op.count - 1)));
                break;
            case SmackerPaletteOp::Kind::copy:
                out.push_back(static_cast<std::uint8_t>(0x40 | (op.count - 1)));
                out.push_back(op.from);
                break;
            case SmackerPaletteOp::Kind::colour:
                out.insert(out.end(), op.colour.begin(), op.colour.end());
                break;
        }
    }
    return out;
}

// The entries that change, as copies from the old palette where a run of at
// least two matches and as colours otherwise; unchanged entries are skipped.
std::vector<SmackerPaletteOp> palette_ops(const SmackerPalette& before, const SmackerPalette& after) {
    std::vector<SmackerPaletteOp> ops;
    std::size_t a = 0;
    while (a < 256) {
        if (after[a] == before[a]) {
            std::size_t n = 1;
            while (a + n < 256 && n < 128 && after[a + n] == before[a + n]) ++n;
            a += n;
            // An unchanged tail is left out. Equal palettes therefore give no entries at all.
            if (a < 256) ops.push_back({SmackerPaletteOp::Kind::skip, static_cast<std::uint8_t>(n), 0, {}});
            continue;
        }
        std::size_t best = 0;
        std::size_t from = 0;
        // Takes the longest match from anywhere in the old palette, and the lowest start among
        // equals. Matches are sought in the old palette alone, not in entries this chunk has
        // already changed. If new entries 10 to 13 equal old 20 to 23, the result is a copy of 4
        // from 20.
        for (std::size_t s = 0; s < 256; ++s) {
            std::size_t n = 0;
            while (n < 64 && a + n < 256 && s + n < 256 && before[s + n] == after[a + n]) ++n;
            if (n > best) {
                best = n;
                from = s;
            }
        }
        if (best >= 2) {
            ops.push_back({SmackerPaletteOp::Kind::copy,
                           static_cast<std::uint8_t>(best),
                           static_cast<std::uint8_t>(from),
                           {}});
            a += best;
        } else {
            ops.push_back({SmackerPaletteOp::Kind::colour, 1, 0, after[a]});
            ++a;
        }
    }
    return ops;
}

// The chunk: a length byte L, then 4L - 1 bytes, filled up with skips.
Bytes palette_chunk(const Bytes& data) {
    // The length byte counts itself: 5 bytes of data need 6, so L is 2 and the chunk 8 bytes with
    // two fillers. Up to 1019 bytes fit; 256 plain colours take 768, so only entries given by hand
    // can go over.
    const std::size_t length = (data.size() + 1 + 3) / 4;
    if (length > 255) throw std::invalid_argument("smacker_file: palette chunk too long");
    // Made at its full size first: g++ -O3 reports a false overflow when a
    // one-byte vector grows by an insert.
    Bytes chunk;
    chunk.reserve(length * 4);
    chunk.push_back(static_cast<std::uint8_t>(length));
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The filler 0x80 is a skip of one entry, which changes no colour.
    chunk.resize(length * 4, 0x80);
    return chunk;
}

std::uint8_t channels_of(const SmackerTrack& track) {
    return track.stereo ? 2 : 1;
}

// The track's own chunk of frame f, if it has one there.
std::optional<Bytes> track_chunk(const SmackerTrack& track, std::size_t f, std::size_t frame_count) {
    if (!track.present) return std::nullopt;
    const std::size_t chunks =
        track.chunks == 0 ? frame_count : std::min<std::size_t>(track.chunks, frame_count);
    if (f >= chunks) return std::nullopt;
    const std::size_t channels = channels_of(track);
    const std::size_t frames = track.samples.size() / channels;
    // The division is done in whole sample frames before the channels are multiplied in, so a
    // stereo pair is not split. 10 sample frames over 3 chunks give 3, 3 and 4.
    const std::size_t first = f * frames / chunks * channels;
    // The last chunk runs to the end of the samples, which also takes in a left-over sample that
    // fills no whole frame.
    const std::size_t end = f + 1 == chunks ? track.samples.size() : (f + 1) * frames / chunks * channels;
    return smacker_audio_payload(track, std::span(track.samples).subspan(first, end - first));
}

// The rate has the low 24 bits and bit 30 marks a track that is there. An uncompressed mono track
// of 16 bits at 22050 gives 0x60005622.
std::uint32_t descriptor(const SmackerTrack& track) {
    if (!track.present) return 0;
    return (track.rate & 0xFFFFFF) | (track.other_compression & 3) << 26 | std::uint32_t{track.stereo} << 28 |
           std::uint32_t{track.sixteen_bit} << 29 | 1u << 30 | std::uint32_t{track.compressed} << 31;
}

}  // namespace

Bytes smacker_audio_payload(const SmackerTrack& track, std::span<const std::int16_t> samples,
                            const SmackerChunkForm& form) {
    // Raw samples go out as they are, low byte first; the chunk form has no effect on them.
    if (!track.compressed) {
        Bytes out;
        for (const std::int16_t s : samples) {
            if (track.sixteen_bit) {
                out.push_back(static_cast<std::uint8_t>(s));
                out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
            } else {
                out.push_back(static_cast<std::uint8_t>(s));
            }
        }
        return out;
    }
    const std::size_t channels = channels_of(track);
    const bool wide = track.sixteen_bit;
    const std::uint32_t mask = wide ? 0xFFFF : 0xFF;
    // Each channel is coded against its own previous sample, and the tables need all differences
    // counted before the first bit is written.
    std::vector<std::vector<std::uint32_t>> differences(channels);
    for (std::size_t j = channels; j < samples.size(); ++j) {
        const auto now = static_cast<std::uint32_t>(static_cast<std::uint16_t>(samples[j]));
        const auto before = static_cast<std::uint32_t>(static_cast<std::uint16_t>(samples[j - channels]));
        // Differences wrap at the sample size, so a step from 5 down to 3 is 0xFE in 8 bits and
        // 0xFFFE in 16.
        differences[j % channels].push_back((now - before) & mask);
    }
    std::vector<ByteCode> tables;
    for (std::size_t c = 0; c < channels; ++c) {
        tables.push_back(byte_code_of(differences[c], 0));
        if (wide) tables.push_back(byte_code_of(differences[c], 8));
    }
    LsbBits bits;
    bits.bit(form.data);
    bits.bit(form.stereo.value_or(track.stereo));
    bits.bit(wide);
    for (const ByteCode& table : tables) table.write(bits);
    if (samples.size() >= channels) {
        // The starting samples go last channel first, and in 16 bits high byte first, unlike the
        // differences that follow.
        for (std::size_t c = channels; c-- > 0;) {
            const auto v = static_cast<std::uint16_t>(samples[c]);
            if (wide) {
                bits.bits(v >> 8, 8);
                bits.bits(v & 0xFF, 8);
            } else {
                bits.bits(v & 0xFF, 8);
            }
        }
        // Differences are stored by channel but written interleaved, so each channel keeps its own
        // place.
        std::vector<std::size_t> taken(channels, 0);
        for (std::size_t j = channels; j < samples.size(); ++j) {
            const std::size_t c = j % channels;
            const std::uint32_t d = differences[c][taken[c]++];
            if (wide) {
                // Wide tracks have two tables a channel, low byte then high, in the order in which
                // they were made and written.
                tables[2 * c].emit(bits, static_cast<std::uint8_t>(d));
                tables[2 * c + 1].emit(bits, static_cast<std::uint8_t>(d >> 8));
            } else {
                tables[c].emit(bits, static_cast<std::uint8_t>(d));
            }
        }
    }
    const auto unpacked = static_cast<std::uint32_t>(samples.size() * (wide ? 2 : 1));
    halvkit::core::ByteWriter out;
    // The claimed size is that of the decoded samples in bytes, not of the packed bits.
    out.u32(form.unpacked.value_or(unpacked));
    out.append(bits.bytes);
    return std::move(out.bytes);
}

Bytes smacker_file(const SmackerClip& clip) {
    const std::size_t count = clip.frames.size();
    // The first picture sets the size of the blank one below, and a frame type has room for seven
    // tracks beside its palette bit.
    if (count == 0 || clip.tracks.size() > 7) throw std::invalid_argument("smacker_file: frames or tracks");

    // The pictures and palette chunks of every frame, then the two passes
    // over the pictures: count what each table codes, then code it.
    std::vector<BlockPicture> pictures;
    std::vector<std::optional<Bytes>> palettes;
    // The first palette is coded against one that is all zeros.
    SmackerPalette current{};
    for (const SmackerFrame& frame : clip.frames) {
        pictures.push_back(padded_picture(clip, frame));
        if (!frame.palette_ops.empty()) {
            palettes.emplace_back(palette_chunk(palette_chunk_data(frame.palette_ops)));
        } else if (frame.palette) {
            palettes.emplace_back(palette_chunk(palette_chunk_data(palette_ops(current, *frame.palette))));
            current = *frame.palette;
        } else {
            palettes.emplace_back();
        }
    }
    // Frame 0 has nothing before it, so it is compared with a picture of colour 0, and its blocks
    // of that colour become skips.
    const BlockPicture blank{pictures[0].width, pictures[0].height,
                             std::vector<std::uint8_t>(pictures[0].pixels.size(), 0)};
    std::array<TableUse, 4> uses;
    CountingSink counting{uses, clip.escapes};
    for (std::size_t f = 0; f < count; ++f)
        code_picture(clip, pictures[f], f == 0 ? blank : pictures[f - 1], counting);
    std::array<std::optional<BigCode>, 4> codes;
    // One set of codes serves the whole clip, so each frame must have been counted by now.
    for (std::size_t t = 0; t < 4; ++t) codes[t].emplace(uses[t], clip.escapes[t]);

    LsbBits table_bits;
    std::array<std::uint64_t, 5> table_marks{};
    for (std::size_t t = 0; t < 4; ++t) {
        // The tables share one bit stream without filling between them, so their borders are kept
        // as bit positions.
        table_marks[t] = table_bits.count;
        codes[t]->write(table_bits);
    }
    table_marks[4] = table_bits.count;
    Bytes tables = table_bits.bytes;
    if (clip.damage.table) {
        const std::size_t t = *clip.damage.table;
        // Borders at bits 100 and 300 cut the data to 25 bytes. The header gives this shortened
        // size.
        tables.resize(static_cast<std::size_t>((table_marks[t] + table_marks[t + 1]) / 2 / 8));
    }

    std::vector<Bytes> frames;
    std::vector<std::uint8_t> types;
    std::array<std::uint32_t, 7> largest{};
    for (std::size_t f = 0; f < count; ++f) {
        Bytes data;
        std::uint8_t type = 0;
        if (palettes[f]) {
            type |= 1;
            data = *palettes[f];
        }
        std::optional<std::size_t> first_chunk;
        for (std::size_t k = 0; k < clip.tracks.size(); ++k) {
            std::optional<Bytes> payload = clip.frames[f].audio[k];
            if (!payload) payload = track_chunk(clip.tracks[k], f, count);
            if (!payload) continue;
            // Bit 0 of the type stands for a palette and bit k + 1 for track k. A payload given by
            // the frame counts even if its track is not present.
            type = static_cast<std::uint8_t>(type | 2u << k);
            // A chunk's length includes its own 4 bytes.
            auto length = static_cast<std::uint32_t>(payload->size() + 4);
            largest[k] = std::max(largest[k], length);
            if (!first_chunk) first_chunk = data.size();
            halvkit::core::ByteWriter chunk;
            chunk.u32(length);
            data.insert(data.end(), chunk.bytes.begin(), chunk.bytes.end());
            data.insert(data.end(), payload->begin(), payload->end());
        }
        LsbBits video;
        EmittingSink emitting{video, codes};
        code_picture(clip, pictures[f], f == 0 ? blank : pictures[f - 1], emitting);
        Bytes coded = video.bytes;
        // Cut before the filling below, so the frame's stated size still matches its bytes.
        if (clip.damage.cut_frame == f) coded.resize(coded.size() / 4);
        data.insert(data.end(), coded.begin(), coded.end());
        // Frame sizes must be multiples of 4, since the table of sizes uses their two low bits for
        // flags: 10 bytes become 12.
        data.resize((data.size() + 3) & ~std::size_t{3}, 0);
        if (first_chunk && clip.damage.chunk_past_frame == f) {
            // The first chunk claims the rest of the frame and 4 bytes more.
            const auto length = static_cast<std::uint32_t>(data.size() - *first_chunk + 4);
            for (std::size_t i = 0; i < 4; ++i)
                data[*first_chunk + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        frames.push_back(std::move(data));
        types.push_back(type);
    }
    // The ring frame repeats frame 0 byte for byte. It gets its own size and type, but the frame
    // count in the header leaves it out.
    if (clip.ring_frame) {
        frames.push_back(frames[0]);
        types.push_back(types[0]);
    }

    halvkit::core::ByteWriter out(kHeader);
    // Writes over bytes that are already there, lowest byte first, so the fields can be set in any
    // order.
    const auto put = [&out](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) out.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out.bytes[0] = 'S';
    out.bytes[1] = 'M';
    out.bytes[2] = 'K';
    out.bytes[3] = clip.version == 2 ? '2' : '4';
    put(4, clip.width);
    put(8, clip.height);
    put(12, static_cast<std::uint32_t>(count));
    put(16, static_cast<std::uint32_t>(clip.rate));
    put(20, std::uint32_t{clip.ring_frame} | std::uint32_t{clip.interlaced} << 1 |
                std::uint32_t{clip.doubled} << 2);
    for (std::size_t k = 0; k < 7; ++k) put(24 + 4 * k, largest[k]);
    put(52, static_cast<std::uint32_t>(tables.size()));
    // The header wants bytes, at 4 for each entry, whether or not the table is present.
    for (std::size_t t = 0; t < 4; ++t) put(56 + 4 * t, codes[t]->node_count() * 4);
    for (std::size_t k = 0; k < clip.tracks.size(); ++k) put(72 + 4 * k, descriptor(clip.tracks[k]));
    // Sizes of all frames come first, then all types, the tables and the frames. No offsets are
    // stored, so a reader finds a frame by adding up the sizes before it.
    for (const Bytes& frame : frames)
        out.u32(static_cast<std::uint32_t>(frame.size()) | (clip.size_flags & 3u));
    out.append(types);
    out.append(tables);
    for (const Bytes& frame : frames) out.append(frame);
    return std::move(out.bytes);
}

}  // namespace halvwrite
