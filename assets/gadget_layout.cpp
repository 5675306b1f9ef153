#include "assets/gadget_layout.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <span>

#include "assets/cod.h"
#include "assets/game_directory.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kFolder = "GADDATA/";

// clang-format off
constexpr std::array<CodPredefinedSymbol, 13> kPredefined = {{
    {"GADGET", 1}, {"MAXGADGET", 300},
    {"GAD_UNUSED", 0}, {"GAD_NIX", 1}, {"GAD_GFX", 2}, {"GAD_GFXRAST", 3}, {"GAD_GFXFILL", 4},
    {"GAD_TEXTL", 5}, {"GAD_TEXTZ", 6}, {"GAD_TEXTR", 7}, {"GAD_FILL", 8}, {"GAD_BALKEN", 9},
    {"GAD_TEXTFL", 10},
}};
// clang-format on

// Warnings past the cap are not even made: a file can cause thousands.
bool warnings_full(const std::vector<std::string>& warnings) {
    return warnings.size() >= kMaxLayoutWarnings;
}

void warn(std::vector<std::string>& warnings, std::string text) {
    if (!warnings_full(warnings)) warnings.push_back(std::move(text));
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The file named by an include line: after blanks and tabs the word include in
// any case, then two double quotes somewhere on the line.
std::optional<std::string_view> include_name(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    const std::string_view rest = line.substr(start);
    constexpr std::string_view kWord = "include";
    if (rest.size() < kWord.size()) return std::nullopt;
    for (std::size_t i = 0; i < kWord.size(); ++i) {
        if (folded(rest[i]) != kWord[i]) return std::nullopt;
    }
    const std::size_t open = rest.find('"', kWord.size());
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = rest.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return rest.substr(open + 1, close - open - 1);
}

// One expansion of a text and everything it includes: each name fetched once,
// and the limits counted over all levels. The expansion is laid out as pieces
// of the texts first and copied once into a buffer of its final size. A file
// included many times at the same depth (a file that includes itself does
// so at every level) is read through once there: while the limits leave room
// for all of it, a later inclusion repeats its pieces and warnings, as reading
// it again would give the same ones.
class Expander {
public:
    explicit Expander(const IncludeFetch& fetch) : fetch_(fetch) {}

    // Lays out the expansion of `text`, `depth` levels below the main file.
    void run(std::string_view text, int depth) { expand(text, depth); }

    std::size_t include_lines() const { return include_lines_; }

    void write(std::string& out) const {
        out.reserve(out.size() + size_);
        for (const std::string_view piece : pieces_) out.append(piece);
    }

    void report(std::vector<std::string>& warnings) const {
        for (const Event& e : events_) {
            if (warnings_full(warnings)) return;
            warnings.push_back(std::string(kEventText[static_cast<std::size_t>(e.kind)]).append(e.name));
        }
    }

private:
    enum class EventKind : std::uint8_t { missing, too_deep, too_large };
    static constexpr std::array<std::string_view, 3> kEventText = {
        "include not found: ", "includes nested too deeply: ", "includes too large, the rest is left out: "};

    struct Event {
        EventKind kind;
        std::string_view name;
    };

    // What one complete inclusion of a file at a depth added.
    struct Span {
        std::size_t first_piece = 0;
        std::size_t pieces = 0;
        std::size_t first_event = 0;
        std::size_t events = 0;
        std::size_t size = 0;
        std::size_t read = 0;
        std::size_t include_lines = 0;
    };

    struct Included {
        std::optional<std::string> text;
        std::array<std::optional<Span>, kMaxIncludeDepth + 1> by_depth{};
    };

    void add(std::string_view piece) {
        if (piece.empty()) return;
        pieces_.push_back(piece);
        size_ += piece.size();
    }

    void event(EventKind kind, std::string_view name) { events_.push_back(Event{kind, name}); }

    void too_large(std::string_view name) {
        exhausted_ = true;
        event(EventKind::too_large, name);
    }

    void expand(std::string_view text, int depth) {
        const std::size_t level_start = size_;
        std::size_t run = 0;  // the lines since the last include, not yet laid out
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t line_start = pos;
            const std::size_t end = text.find('\n', pos);
            pos = end == std::string_view::npos ? text.size() : end + 1;
            const std::string_view line = text.substr(line_start, pos - line_start);
            if (depth > 0) {
                read_ += line.size();
                if (read_ > kMaxIncludedText) {
                    exhausted_ = true;
                    add(text.substr(run, line_start - run));
                    return;
                }
            }
            const auto name = include_name(line);
            if (!name) continue;
            add(text.substr(run, line_start - run));
            run = pos;
            if (++include_lines_ > kMaxIncludeLines) {
                too_large(*name);
                return;
            }
            Included& included = fetch(*name);
            if (!included.text) {
                event(EventKind::missing, *name);
                continue;
            }
            if (depth >= kMaxIncludeDepth) {
                event(EventKind::too_deep, *name);
                continue;
            }
            include(included, depth + 1);
            add("\n");
            if (exhausted_ || size_ - level_start > kMaxIncludeLevelText) {
                too_large(*name);
                return;
            }
        }
        add(text.substr(run));
    }

    void include(Included& included, int depth) {
        std::optional<Span>& seen = included.by_depth[static_cast<std::size_t>(depth)];
        if (seen && read_ + seen->read <= kMaxIncludedText &&
            include_lines_ + seen->include_lines <= kMaxIncludeLines) {
            repeat(*seen);
            return;
        }
        const Span before{pieces_.size(), 0, events_.size(), 0, size_, read_, include_lines_};
        expand(*included.text, depth);
        // An inclusion that a limit cut short ends the expansion: nothing
        // repeats it.
        if (exhausted_) return;
        seen = Span{before.first_piece,
                    pieces_.size() - before.first_piece,
                    before.first_event,
                    events_.size() - before.first_event,
                    size_ - before.size,
                    read_ - before.read,
                    include_lines_ - before.include_lines};
    }

    // The vectors are indexed, not iterated, while they grow into room made first.
    void repeat(const Span& span) {
        pieces_.reserve(pieces_.size() + span.pieces);
        for (std::size_t i = 0; i < span.pieces; ++i) pieces_.push_back(pieces_[span.first_piece + i]);
        events_.reserve(events_.size() + span.events);
        for (std::size_t i = 0; i < span.events; ++i) events_.push_back(events_[span.first_event + i]);
        size_ += span.size;
        read_ += span.read;
        include_lines_ += span.include_lines;
    }

    // Each name is fetched once; the map keeps its texts in place while
    // deeper levels add to it.
    Included& fetch(std::string_view name) {
        auto found = cache_.find(name);
        if (found == cache_.end()) {
            Included included;
            if (fetch_) included.text = fetch_(name);
            found = cache_.emplace(std::string(name), std::move(included)).first;
        }
        return found->second;
    }

    const IncludeFetch& fetch_;
    std::map<std::string, Included, std::less<>> cache_;
    std::vector<std::string_view> pieces_;
    std::vector<Event> events_;
    std::size_t size_ = 0;
    std::size_t include_lines_ = 0;
    std::size_t read_ = 0;
    bool exhausted_ = false;
};

std::int16_t clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// The keys a gadget record is read from, in the order of the gadget's fields.
enum class GadgetKey : std::uint8_t {
    id,
    kind,
    base,
    colour,
    row,
    flip,
    no_select,
    select_move,
    menu,
    base_flag,
    base_selected,
    clip,
    no_draw,
    raster,
    alpha,
    slider,
    slider_horizontal,
    slider_vertical,
    slider_offset,
    slider_size,
    position_offset,
    press_step,
    position,
    size,
    block,
    graphic,
    count
};

constexpr std::size_t kGadgetKeyCount = static_cast<std::size_t>(GadgetKey::count);

struct GadgetKeyName {
    std::string_view name;
    GadgetKey key;
};

// The names a record's fields are read by.
// clang-format off
constexpr std::array<GadgetKeyName, kGadgetKeyCount> kGadgetKeysByName = {{
    {"Alphaflg", GadgetKey::alpha}, {"Baseflg", GadgetKey::base_flag},
    {"Basenr", GadgetKey::base}, {"Baseselflg", GadgetKey::base_selected},
    {"Blocknr", GadgetKey::block}, {"Clipflg", GadgetKey::clip}, {"Color", GadgetKey::colour},
    {"Flipflg", GadgetKey::flip}, {"Gfxnr", GadgetKey::graphic}, {"Id", GadgetKey::id},
    {"Kind", GadgetKey::kind}, {"Menuflg", GadgetKey::menu}, {"Nodrawflg", GadgetKey::no_draw},
    {"Noselflg", GadgetKey::no_select}, {"Pos", GadgetKey::position},
    {"Posoffs", GadgetKey::position_offset}, {"Pressoff", GadgetKey::press_step},
    {"Rasterflg", GadgetKey::raster}, {"Reiheflg", GadgetKey::row},
    {"Selmoveflg", GadgetKey::select_move}, {"Size", GadgetKey::size},
    {"Sliderflg", GadgetKey::slider}, {"Slidhorflg", GadgetKey::slider_horizontal},
    {"Slidoffs", GadgetKey::slider_offset}, {"Slidsize", GadgetKey::slider_size},
    {"Slidverflg", GadgetKey::slider_vertical},
}};
// clang-format on

// Every field of every record is looked up: a slot computed from the name's
// length, first and middle byte holds the one key it can be, so a name costs
// one comparison instead of a search among all the keys.
constexpr std::size_t kKeySlots = 64;

constexpr std::size_t key_slot(std::string_view name) {
    return (name.size() + 3u * static_cast<std::uint8_t>(name[0]) +
            24u * static_cast<std::uint8_t>(name[name.size() / 2])) %
           kKeySlots;
}

struct KeySlots {
    std::array<std::uint8_t, kKeySlots> keys{};  // the key's place in kGadgetKeysByName + 1; 0: none
    bool distinct = true;
};

constexpr KeySlots kKeySlotTable = [] {
    KeySlots table;
    for (std::size_t k = 0; k < kGadgetKeysByName.size(); ++k) {
        std::uint8_t& slot = table.keys[key_slot(kGadgetKeysByName[k].name)];
        if (slot != 0) table.distinct = false;
        slot = static_cast<std::uint8_t>(k + 1);
    }
    return table;
}();

static_assert(kKeySlotTable.distinct, "two keys share a slot: choose other factors in key_slot");

std::optional<GadgetKey> gadget_key(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::uint8_t slot = kKeySlotTable.keys[key_slot(name)];
    if (slot == 0 || kGadgetKeysByName[slot - 1].name != name) return std::nullopt;
    return kGadgetKeysByName[slot - 1].key;
}

// The values of each key in one pass over the record's fields; the first
// field of a name counts, as in a lookup by name.
class GadgetFields {
public:
    explicit GadgetFields(const cod::Object& record) {
        for (const auto& [name, field] : record.fields) {
            const auto key = gadget_key(name);
            if (!key) continue;
            const cod::Values*& slot = values_[static_cast<std::size_t>(*key)];
            if (slot == nullptr) slot = &field.values;
        }
    }

    // A key that is missing, or has fewer values, reads as 0.
    std::int32_t value(GadgetKey key, std::size_t index = 0) const {
        const cod::Values* v = values_[static_cast<std::size_t>(key)];
        return v != nullptr && index < v->size() ? (*v)[index].integer : 0;
    }
    bool flag(GadgetKey key) const { return (value(key) & 1) != 0; }
    std::array<std::int32_t, 2> pair(GadgetKey key) const { return {value(key, 0), value(key, 1)}; }
    std::array<std::int16_t, 2> pair16(GadgetKey key) const {
        return {clamp16(value(key, 0)), clamp16(value(key, 1))};
    }

private:
    std::array<const cod::Values*, kGadgetKeyCount> values_{};
};

Gadget read_gadget(std::int32_t number, const cod::Object& record, std::vector<std::string>& warnings) {
    using K = GadgetKey;
    const GadgetFields f(record);
    Gadget g;
    g.id = f.value(K::id);
    const std::int32_t kind = f.value(K::kind);
    if (kind >= 0 && kind < static_cast<std::int32_t>(kGadgetKindNames.size())) {
        g.kind = static_cast<std::uint8_t>(kind);
    } else if (!warnings_full(warnings)) {
        warn(warnings, "gadget " + std::to_string(number) + ": unknown kind " + std::to_string(kind));
    }
    g.base = f.value(K::base);
    g.colour = f.pair(K::colour);
    g.row_flag = f.flag(K::row);
    g.flip_flag = f.flag(K::flip);
    g.no_select = f.flag(K::no_select);
    g.select_move = f.flag(K::select_move);
    g.menu_flag = f.flag(K::menu);
    g.base_flag = f.flag(K::base_flag);
    g.base_when_selected = f.flag(K::base_selected);
    g.clip_flag = f.flag(K::clip);
    g.no_draw = f.flag(K::no_draw);
    g.raster_flag = f.flag(K::raster);
    g.alpha_flag = f.flag(K::alpha);
    g.slider_horizontal = f.flag(K::slider_horizontal);
    g.slider_vertical = f.flag(K::slider_vertical);
    g.slider = f.flag(K::slider) || g.slider_horizontal || g.slider_vertical;
    g.slider_offset = f.pair16(K::slider_offset);
    g.slider_size = f.pair16(K::slider_size);
    g.position_offset = f.pair16(K::position_offset);
    g.press_step = f.value(K::press_step);
    g.position = f.pair(K::position);
    g.size = f.pair(K::size);
    g.block = f.value(K::block);
    g.graphic = f.value(K::graphic);
    if (g.slider) {
        for (std::size_t axis = 0; axis < 2; ++axis) {
            if (g.slider_size[axis] == 0) g.slider_size[axis] = clamp16(g.size[axis]);
        }
    }
    return g;
}

// Names that stay inside the layout folder: no absolute path, no drive, no
// step up, no control bytes.
bool plain_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F || c == ':') return false;
            if (c != '/' && c != '\\') continue;
        }
        if (name.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

std::optional<std::filesystem::path> resolve_in_folder(const GameDirectory& directory,
                                                       std::string_view name) {
    if (!plain_name(name)) return std::nullopt;
    std::string relative(kFolder);
    relative.append(name);
    return directory.resolve(relative);
}

}  // namespace

const Gadget* GadgetLayout::find(int id) const {
    const auto index = index_of(id);
    return index ? &gadgets[*index] : nullptr;
}

std::optional<std::size_t> GadgetLayout::index_of(int id) const {
    for (std::size_t i = 0; i < gadgets.size(); ++i) {
        if (gadgets[i].id == id && gadgets[i].kind != 0) return i;
    }
    return std::nullopt;
}

std::optional<std::int32_t> GadgetLayout::constant(std::string_view name) const {
    const auto found =
        std::lower_bound(constants.begin(), constants.end(), name,
                         [](const auto& constant, std::string_view n) { return constant.first < n; });
    if (found == constants.end() || found->first != name) return std::nullopt;
    return found->second;
}

std::string expand_includes(std::string_view text, const IncludeFetch& fetch,
                            std::vector<std::string>& warnings, int depth) {
    Expander expander(fetch);
    expander.run(text, depth);
    std::string out;
    expander.write(out);
    expander.report(warnings);
    return out;
}

namespace {

// A layout text whose includes are expanded, parsed after the expansion's
// warnings.
GadgetLayout parse_expanded(std::string_view expanded, std::vector<std::string> expansion_warnings) {
    GadgetLayout layout;
    layout.warnings = std::move(expansion_warnings);
    cod::ParseOptions options;
    options.min_values = 2;
    static const cod::Predefined predefined(kPredefined);
    const cod::Document document = cod::parse(expanded, predefined, options);
    for (const cod::Diagnostic& d : document.diagnostics) {
        if (warnings_full(layout.warnings)) break;
        layout.warnings.push_back("line " + std::to_string(d.line) + ": " + d.message);
    }

    // A symbol that a statement of the file wrote has a count; the predefined
    // ones and those only referred to have none.
    for (const auto& [name, symbol] : document.symbols.map) {
        if (symbol.defined && symbol.count > 0 && symbol.slots[0].type == cod::ValueType::number) {
            layout.constants.emplace_back(name, symbol.slots[0].integer);
        }
    }
    std::sort(layout.constants.begin(), layout.constants.end());

    const auto* records = document.root.records("GADGET");
    const auto highest = document.highest_numbers.find("GADGET");
    if (records == nullptr || highest == document.highest_numbers.end() || highest->second < 0) return layout;
    std::int32_t last = highest->second;
    if (static_cast<std::size_t>(last) >= kMaxGadgets) {
        warn(layout.warnings, "gadget " + std::to_string(last) + ": more than " +
                                  std::to_string(kMaxGadgets) + " gadgets, the rest is left out");
        last = static_cast<std::int32_t>(kMaxGadgets - 1);
    }
    layout.gadgets.resize(static_cast<std::size_t>(last) + 1);
    // Copies can put records below 0 or past the highest number, up to the
    // language's limit of records per file: only those in range are visited.
    const auto end = records->upper_bound(last);
    for (auto it = records->lower_bound(0); it != end; ++it) {
        layout.gadgets[static_cast<std::size_t>(it->first)] =
            read_gadget(it->first, it->second, layout.warnings);
    }
    return layout;
}

// The text with its includes expanded (`text` itself when it includes
// nothing, else `storage`) and what the expansion warned of.
std::string_view expanded_text(std::string_view text, const IncludeFetch& fetch, std::string& storage,
                               std::vector<std::string>& warnings) {
    Expander expander(fetch);
    expander.run(text, 0);
    expander.report(warnings);
    if (expander.include_lines() == 0) return text;
    expander.write(storage);
    return storage;
}

// Every screen made (a game, the editor, a menu, each test's screen) reads
// the installation's layouts whole, and the same expanded text parses to the
// same layout each time: the layouts parsed last are kept by their text and
// the expansion's warnings, so that only a text not seen yet is parsed.
// Bounded by the texts' size, of which the sample's files take a thirteenth.
class ParsedLayouts {
public:
    std::optional<GadgetLayout> find(std::string_view text, const std::vector<std::string>& warnings) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = kept_.find(Key{std::string(text), warnings});
        if (found == kept_.end()) return std::nullopt;
        return found->second;
    }

    void keep(std::string_view text, std::vector<std::string> warnings, const GadgetLayout& layout) {
        if (text.size() > kMaxBytes) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (bytes_ + text.size() > kMaxBytes) {
            kept_.clear();
            bytes_ = 0;
        }
        if (kept_.emplace(Key{std::string(text), std::move(warnings)}, layout).second) bytes_ += text.size();
    }

private:
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
    using Key = std::pair<std::string, std::vector<std::string>>;

    std::mutex mutex_;
    std::map<Key, GadgetLayout> kept_;
    std::size_t bytes_ = 0;
};

ParsedLayouts& parsed_layouts() {
    static ParsedLayouts layouts;
    return layouts;
}

}  // namespace

GadgetLayout parse_gad(std::string_view text, const IncludeFetch& fetch) {
    // Most files include nothing: their text is parsed as it stands.
    std::string storage;
    std::vector<std::string> warnings;
    const std::string_view expanded = expanded_text(text, fetch, storage, warnings);
    return parse_expanded(expanded, std::move(warnings));
}

hc::Result<GadgetLayout> load_gad(const GameDirectory& directory, std::string_view name) {
    const auto path = resolve_in_folder(directory, name);
    if (!path) {
        return hc::Error{hc::ErrorKind::not_found, std::string(kFolder) + std::string(name) + " not found"};
    }
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes, hc::read_file(*path));
    // An expansion never reads further into an included file than this.
    const IncludeFetch fetch = [&directory](std::string_view include) -> std::optional<std::string> {
        const auto found = resolve_in_folder(directory, include);
        if (!found) return std::nullopt;
        auto head = hc::read_file_head(*found, kMaxIncludedText + 1);
        if (!head.ok()) return std::nullopt;
        const std::vector<std::uint8_t>& b = head.value().bytes;
        return std::string(b.begin(), b.end());
    };
    std::string storage;
    std::vector<std::string> warnings;
    const std::string_view expanded =
        expanded_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), fetch,
                      storage, warnings);
    ParsedLayouts& kept = parsed_layouts();
    if (std::optional<GadgetLayout> layout = kept.find(expanded, warnings)) return std::move(*layout);
    GadgetLayout layout = parse_expanded(expanded, warnings);
    kept.keep(expanded, std::move(warnings), layout);
    return layout;
}

}  // namespace tavro::assets
