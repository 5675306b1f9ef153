#include "sim/orders/command_codec.h"

#include <array>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "halvkit/core/little_endian.h"

namespace tavro::sim {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::load_le;

namespace {

// Each order's fields are listed once, in `fields` below, and walked by the
// writer or by the reader: the two directions cannot drift apart.

struct Writer {
    ByteWriter& out;

    void u8(std::uint8_t v) { out.u8(v); }
    void u16(std::uint16_t v) { out.u16(v); }
    void u32(std::uint32_t v) { out.u32(v); }
    void i16(std::int16_t v) { out.u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { out.u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { out.i64(v); }
    void bounded(std::uint8_t v, std::uint8_t) { out.u8(v); }
    void flag(bool v) { out.u8(v ? 1 : 0); }
    void tile(const TilePos& v) {
        i32(v.x);
        i32(v.y);
    }
    void target(const Target& v) { write_target(out, v); }
    void text(const std::string& v) { out.string(v); }
    template <typename T, typename Put>
    void optional(const std::optional<T>& v, Put put) {
        out.u8(v ? 1 : 0);
        if (v) {
            put(*this, *v);
        }
    }
    // The writer writes any length; only the reader holds the limit.
    template <typename T, typename Put>
    void list(const std::vector<T>& v, Put put) {
        out.u32(static_cast<std::uint32_t>(v.size()));
        for (const T& element : v) {
            put(*this, element);
        }
    }
};

// A short read or a broken limit fails the whole order; once failed, the
// position stands at the end, so nothing more is read. Fields are taken
// straight from the bytes, one length check each; the ByteReader is brought
// to the reader's position around the reads that go through it and by
// `finish`.
struct Reader {
    ByteReader& in;
    std::span<const std::uint8_t> bytes = in.all();
    std::uint64_t pos = in.position();
    bool ok = true;

    bool finish() { return ok && in.seek(pos); }
    void fail() {
        ok = false;
        pos = bytes.size();
    }
    std::uint64_t left() const { return bytes.size() - pos; }
    template <typename T>
    void little(T& v) {
        if (left() < sizeof(T)) return fail();
        v = load_le<T>(bytes.data() + pos);
        pos += sizeof(T);
    }
    void u8(std::uint8_t& v) { little(v); }
    void u16(std::uint16_t& v) { little(v); }
    void u32(std::uint32_t& v) { little(v); }
    void i16(std::int16_t& v) {
        std::uint16_t raw = 0;
        u16(raw);
        v = static_cast<std::int16_t>(raw);
    }
    void i32(std::int32_t& v) {
        std::uint32_t raw = 0;
        u32(raw);
        v = static_cast<std::int32_t>(raw);
    }
    void i64(std::int64_t& v) {
        std::uint64_t raw = 0;
        little(raw);
        v = static_cast<std::int64_t>(raw);
    }
    void bounded(std::uint8_t& v, std::uint8_t most) {
        u8(v);
        if (v > most) fail();
    }
    void flag(bool& v) {
        std::uint8_t raw = 0;
        bounded(raw, 1);
        v = raw != 0;
    }
    void tile(TilePos& v) {
        i32(v.x);
        i32(v.y);
    }
    void target(Target& v) {
        if (!ok || !in.seek(pos) || !read_target(in, v)) return fail();
        pos = in.position();
    }
    void text(std::string& v) {
        std::uint32_t count = 0;
        u32(count);
        if (!ok || count > kMaxOrderString || left() < count) return fail();
        v.assign(reinterpret_cast<const char*>(bytes.data() + pos), count);
        pos += count;
    }
    template <typename T, typename Put>
    void optional(std::optional<T>& v, Put put) {
        bool present = false;
        flag(present);
        if (ok && present) {
            put(*this, v.emplace());
        }
    }
    // The count is checked against the bytes left before anything is made,
    // so a hostile count cannot make the reader allocate.
    template <typename T, typename Put>
    void list(std::vector<T>& v, Put put) {
        std::uint32_t count = 0;
        u32(count);
        if (!ok || count > kMaxOrderList || count > left()) return fail();
        v.resize(count);
        for (T& element : v) {
            put(*this, element);
            if (!ok) {
                return;
            }
        }
    }
};

// The element readers and writers of lists and optionals, for both directions.
constexpr auto kU16 = [](auto& io, auto& v) { io.u16(v); };
constexpr auto kU32 = [](auto& io, auto& v) { io.u32(v); };
constexpr auto kItem = [](auto& io, auto& v) {
    io.u32(v.building);
    io.i32(v.x);
    io.i32(v.y);
    io.u8(v.rotation);
    io.u8(v.animation);
};
constexpr auto kOffset = [](auto& io, auto& v) {
    io.i16(v.dx);
    io.i16(v.dy);
};

// `O` is the record, const when writing.
template <typename Io, typename O>
void fields(Io& io, O& o) {
    using T = std::remove_const_t<O>;
    io.u8(o.player);
    if constexpr (std::is_same_v<T, BuildOrder>) {
        io.u16(o.island);
        io.list(o.items, kItem);
        io.optional(o.ship, kU32);
        io.flag(o.face_road);
        io.flag(o.independent_costs);
        io.flag(o.blueprint_missing);
    } else if constexpr (std::is_same_v<T, DemolishOrder>) {
        io.u16(o.island);
        io.tile(o.from);
        io.tile(o.to);
    } else if constexpr (std::is_same_v<T, ShipOrder>) {
        io.u32(o.ship);
        io.target(o.target);
        io.flag(o.attack);
        io.flag(o.attack_move);
        io.flag(o.queued);
    } else if constexpr (std::is_same_v<T, CargoTransfer>) {
        io.u32(o.ship);
        io.u8(o.ware);
        io.flag(o.to_ship);
        io.u32(o.amount);
        io.u8(o.slot);
        io.optional(o.city_island, kU16);
        io.u8(o.city);
    } else if constexpr (std::is_same_v<T, RouteEdit>) {
        io.u32(o.ship);
        io.bounded(o.op, 6);
        io.u8(o.stop);
        io.u8(o.slot);
        io.target(o.target);
        io.u8(o.ware);
        io.flag(o.unload);
        io.u32(o.amount);
        io.flag(o.once);
    } else if constexpr (std::is_same_v<T, TradeSetting>) {
        io.u16(o.island);
        io.u8(o.city);
        io.u8(o.ware);
        io.bounded(o.mode, 2);
        io.optional(o.price, kU16);
        io.optional(o.amount, kU32);
    } else if constexpr (std::is_same_v<T, ShipyardOrder>) {
        io.u16(o.island);
        io.u16(o.x);
        io.u16(o.y);
        io.bounded(o.action, 3);
        io.u8(o.size);
        io.flag(o.active);
        io.u32(o.repair_ship);
        io.u32(o.figure);
    } else if constexpr (std::is_same_v<T, ExploreOrder>) {
        io.u32(o.ship);
    } else if constexpr (std::is_same_v<T, DiplomacyOrder>) {
        io.u8(o.other);
        io.bounded(o.kind, 8);
        io.bounded(o.level, 3);
        io.flag(o.friendly);
        io.u32(o.amount);
        io.u32(o.ship);
        io.u8(o.third);
    } else if constexpr (std::is_same_v<T, SoldierOrder>) {
        io.list(o.units, kU32);
        io.target(o.target);
        io.flag(o.attack);
        io.flag(o.attack_move);
        io.u8(o.formation);
        io.list(o.offsets, kOffset);
        io.flag(o.queued);
    } else if constexpr (std::is_same_v<T, SoldierCommand>) {
        io.u32(o.unit);
        io.bounded(o.kind, 4);
        io.u8(o.slot);
        io.target(o.target);
        io.flag(o.on);
        io.flag(o.one_way);
    } else if constexpr (std::is_same_v<T, CastleOrder>) {
        io.u16(o.island);
        io.u16(o.x);
        io.u16(o.y);
        io.bounded(o.action, 3);
        io.u16(o.figure);
        io.u8(o.slot);
        io.target(o.target);
    } else if constexpr (std::is_same_v<T, UnloadOrder>) {
        io.u32(o.ship);
        io.u8(o.slot);
    } else if constexpr (std::is_same_v<T, ProductionSwitch>) {
        io.u16(o.island);
        io.u16(o.x);
        io.u16(o.y);
        io.flag(o.value);
        io.flag(o.second);
    } else if constexpr (std::is_same_v<T, CityOrder>) {
        io.u16(o.island);
        io.u8(o.city);
        io.bounded(o.kind, 2);
        io.u8(o.resident_class);
        io.u8(o.tax);
        io.flag(o.lock);
        io.text(o.name);
    } else if constexpr (std::is_same_v<T, ShipCommand>) {
        io.u32(o.ship);
        io.bounded(o.kind, 11);
        io.u8(o.slot);
        io.u16(o.price_factor);
        io.text(o.name);
        io.flag(o.white_flag);
        io.u16(o.x);
        io.u16(o.y);
        io.u8(o.count);
    } else if constexpr (std::is_same_v<T, GameSpeedOrder>) {
        io.bounded(o.kind, 2);
        io.u32(o.speed);
    } else if constexpr (std::is_same_v<T, PlayerRename>) {
        io.text(o.name);
    } else if constexpr (std::is_same_v<T, PlayerControl>) {
        io.flag(o.computer);
        io.i64(o.player_id);
    } else if constexpr (std::is_same_v<T, GateOrder>) {
        io.flag(o.closed);
    } else if constexpr (std::is_same_v<T, CartRequest>) {
        io.u16(o.island);
        io.u8(o.city);
        io.u16(o.to_x);
        io.u16(o.to_y);
        io.u16(o.from_x);
        io.u16(o.from_y);
        io.flag(o.another);
    } else if constexpr (std::is_same_v<T, BlueprintOrder>) {
        io.bounded(o.kind, 3);
        io.u16(o.island);
        io.list(o.items, kItem);
        io.tile(o.from);
        io.tile(o.to);
        io.u8(o.city);
        io.flag(o.on);
    } else if constexpr (std::is_same_v<T, MoveOrder>) {
        io.u16(o.island);
        io.tile(o.from);
        io.u32(o.to_x);
        io.u32(o.to_y);
        io.u8(o.rotation);
        io.flag(o.face_road);
    } else if constexpr (std::is_same_v<T, CheatOrder>) {
        io.bounded(o.kind, 4);
        io.u32(o.code);
        io.u8(o.ware);
        io.optional(o.ship, kU32);
        io.u32(o.cell_x);
        io.u32(o.cell_y);
    } else {
        static_assert(sizeof(T) == 0, "an order without its fields");
    }
}

// Each order goes through a reader of its own, whose position the order's
// byte fields cannot alias, so that it stays out of memory between the fields.
template <typename T>
void read_fields(Reader& reader, T& order) {
    Reader local{reader.in, reader.bytes, reader.pos, reader.ok};
    fields(local, order);
    reader.pos = local.pos;
    reader.ok = local.ok;
}

// Reads into the caller's order, so that a list of orders is filled in
// place without moving each one.
template <std::size_t I>
[[gnu::hot]] bool read_alternative(Reader& reader, Command& order) {
    read_fields(reader, order.emplace<I>());
    return reader.ok;
}

using ReadAlternative = bool (*)(Reader&, Command&);

template <std::size_t... I>
constexpr std::array<ReadAlternative, sizeof...(I)> alternative_readers(std::index_sequence<I...>) {
    return {&read_alternative<I>...};
}

constexpr auto kReaders = alternative_readers(std::make_index_sequence<kCommandKinds>{});

// The tag, then its order's fields.
[[gnu::hot]] bool tagged(Reader& reader, Command& order) {
    std::uint8_t tag = 0;
    reader.u8(tag);
    if (!reader.ok || tag >= kReaders.size()) return false;
    return kReaders[tag](reader, order);
}

// Appending goes through the same reader of each kind as reading one order
// does, rather than a second copy of every kind's code for lists: a Turn's
// orders are of many kinds, and the fewer places their reading takes up,
// the less of the tick's code it pushes out of the instruction cache.
[[gnu::hot]] bool tagged_at_end(Reader& reader, std::vector<Command>& orders) {
    if (tagged(reader, orders.emplace_back())) return true;
    orders.pop_back();
    return false;
}

}  // namespace

void write_command(ByteWriter& out, const Command& order) {
    out.u8(static_cast<std::uint8_t>(order.index()));
    std::visit(
        [&](const auto& o) {
            Writer writer{out};
            fields(writer, o);
        },
        order);
}

bool read_command(ByteReader& in, Command& order) {
    Reader reader{in};
    return tagged(reader, order) && reader.finish();
}

bool append_command(ByteReader& in, std::vector<Command>& orders) {
    Reader reader{in};
    return tagged_at_end(reader, orders) && reader.finish();
}

[[gnu::hot]] bool append_commands(ByteReader& in, std::vector<Command>& orders, std::uint32_t count) {
    // One reader for the whole list: the position moves on from order to order.
    Reader reader{in};
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tagged_at_end(reader, orders)) return false;
    }
    return reader.finish();
}

std::optional<Command> read_command(ByteReader& in) {
    std::optional<Command> order{std::in_place};
    if (!read_command(in, *order)) {
        return std::nullopt;
    }
    return order;
}

void write_scheduled(ByteWriter& out, const ScheduledCommand& scheduled) {
    out.u64(scheduled.tick);
    write_command(out, scheduled.command);
}

std::optional<ScheduledCommand> read_scheduled(ByteReader& in) {
    const std::optional<std::uint64_t> tick = in.u64();
    if (!tick) {
        return std::nullopt;
    }
    std::optional<Command> order = read_command(in);
    if (!order) {
        return std::nullopt;
    }
    return ScheduledCommand{*tick, std::move(*order)};
}

std::vector<std::uint8_t> encode_command(const Command& order) {
    ByteWriter out;
    write_command(out, order);
    return std::move(out.bytes);
}

std::optional<Command> decode_command(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::optional<Command> order = read_command(in);
    if (!order || in.remaining() != 0) {
        return std::nullopt;
    }
    return order;
}

std::optional<std::size_t> command_size(const Command& order) {
    // A host sizes every order its players send: the room of the bytes and
    // of the order read back is kept for the thread's next call.
    thread_local ByteWriter out;
    thread_local Command back;
    out.bytes.clear();
    write_command(out, order);
    ByteReader in(out.bytes);
    if (!read_command(in, back) || in.remaining() != 0 || !(back == order)) {
        return std::nullopt;
    }
    return out.bytes.size();
}

}  // namespace tavro::sim
