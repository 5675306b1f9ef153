/*
 * Stores the packages' goods in one list and their pictures in another, joined by ware number.
 * read_goods checks each good by offering it to Goods::restore, while read_good_pictures checks
 * just the form of a picture and returns pairs that are not yet tied to any good. Both mark the
 * reader failed on bad input and still return what they have, so callers must ask the reader.
 */
#include "sim/save/goods_sections.h"

#include <algorithm>

#include "sim/save/name_list.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kGoodSize = 8;
constexpr std::uint32_t kGoodNameSize = 2;
constexpr std::uint32_t kGoodPictureSize = 3;
constexpr std::size_t kShortestGoodPicture = 3;
constexpr std::size_t kLongestGoodPicture = 129;

// Field order and widths have to match the lambda in write_goods.
void read_good(Reader& in, assets::OwnGood& good) {
    good.ware = in.u8();
    in.string(good.id);
    good.price = in.u16();
    good.icon = in.u8();
    read_names(in, good.names, kGoodNameSize);
}

}  // namespace

void write_goods(Writer& out, const assets::Goods& goods) {
    out.list(goods.own_goods, kGoodSize, [&](const assets::OwnGood& good) {
        out.u8(good.ware);
        out.string(good.id);
        out.u16(good.price);
        out.u8(good.icon);
        write_names(out, good.names, kGoodNameSize);
    });
}

assets::Goods read_goods(Reader& in) {
    // The goods are first read into a plain list and then moved one by one into the Goods, in
    // their saved order.
    std::vector<assets::OwnGood> read;
    in.list(read, kGoodSize, [&](assets::OwnGood& good) { read_good(in, good); });
    assets::Goods goods;
    for (assets::OwnGood& good : read) {
        if (!goods.restore(std::move(good)).ok()) in.fail();
    }
    return goods;
}

bool has_good_pictures(const assets::Goods& goods) {
    return std::any_of(goods.own_goods.begin(), goods.own_goods.end(),
                       [](const assets::OwnGood& good) { return !good.picture.empty(); });
}

void write_good_pictures(Writer& out, const assets::Goods& goods) {
    // The list is gathered first so that its count covers only goods with a picture. It holds
    // pointers into goods.own_goods and copies no good.
    std::vector<const assets::OwnGood*> pictured;
    for (const assets::OwnGood& good : goods.own_goods) {
        if (!good.picture.empty()) pictured.push_back(&good);
    }
    out.list(pictured, kGoodPictureSize, [&](const assets::OwnGood* good) {
        out.u8(good->ware);
        out.string(good->picture);
    });
}

std::vector<std::pair<std::uint8_t, std::string>> read_good_pictures(Reader& in) {
    std::vector<std::pair<std::uint8_t, std::string>> pictures;
    in.list(pictures, kGoodPictureSize, [&](std::pair<std::uint8_t, std::string>& entry) {
        entry.first = in.u8();
        in.string(entry.second);
        const std::string& picture = entry.second;
        if (picture.size() < kShortestGoodPicture || picture.size() > kLongestGoodPicture ||
            picture.find(':') == std::string::npos)
            in.fail();
    });
    return pictures;
}

}  // namespace tavro::sim::save
