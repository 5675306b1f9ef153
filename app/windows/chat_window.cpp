/*
 * Builds the in-game chat window, takes its mouse and key input and appends lines to the history.
 * Drawing and mouse handling both go through layout, which rebuilds the form from the model, so
 * clicks meet the same buttons that were drawn. The recipients, the typed bytes, the focus and the
 * select-all mark live on between those rebuilds. The recipients must stay ascending and without
 * repeats, because binary searches read them. A finished line goes back to the caller of key as a
 * ChatSay; nothing is sent here. The recent lines of the closed window bypass the form and are
 * built as draw items directly.
 */
#include "app/windows/chat_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"
#include "ui/panel.h"
#include "ui/text_wrap.h"

namespace tavro::app {

namespace {

using ChatTone = ui::Form::Tone;

constexpr std::int32_t kChatButtonRowStep = 40;
constexpr std::int32_t kChatRowHeight = 24;
constexpr std::int32_t kChatTextWidth = 560;
constexpr std::size_t kChatPartnersPerRow = 4;

// A line as the window shows it: prefix and text, and its tone.
struct ShownChat {
    std::string text;
    ChatTone tone = ChatTone::normal;
};

// An empty sender name marks a notice, which is shown muted and without a prefix.
ShownChat shown_chat(const ChatLine& line) {
    if (line.name.empty()) return {line.text, ChatTone::muted};
    return {chat_prefix(line) + line.text, line.private_line ? ChatTone::highlight : ChatTone::normal};
}

bool has_chat_recipient_rows(const ChatModel& model) {
    return model.can_write && !model.partners.empty();
}

// Counts the "All" button as one more place and rounds up: 3 partners give (3 + 4) / 4 = 1 row, 4
// partners give 2. The cap keeps the cast and the later multiplication by 40 inside 32 bits.
std::int32_t chat_recipient_rows(const ChatModel& model) {
    if (!has_chat_recipient_rows(model)) return 0;
    return static_cast<std::int32_t>(
        std::min<std::size_t>((model.partners.size() + kChatPartnersPerRow) / kChatPartnersPerRow, 1000000));
}

// Only font numbers 0 to 3 are looked up; for a higher one the callers get null and must cope with
// it.
const ui::Font* chat_style_font(const ui::FormStyle& style, const ui::Fonts& fonts) {
    return style.font <= 3 ? fonts[style.font] : nullptr;
}

bool is_chat_partner(const ChatModel& model, std::uint8_t seat) {
    return std::any_of(model.partners.begin(), model.partners.end(),
                       [seat](const ChatPartner& p) { return p.seat == seat; });
}

}  // namespace

std::string chat_prefix(const ChatLine& line) {
    if (line.name.empty()) return {};
    if (!line.private_line) return line.name + ": ";
    return line.name + " (" + line.to + "): ";
}

// The typed text and the recipients are not reset, so a line left unfinished at closing is there
// again.
void ChatWindow::open() {
    is_open = true;
    form.focus = kFieldId;
}

// Both cases leave 260 units below history_top: 204 for the history, the input line from 212 to
// 248 and a margin of 12. A change here must be matched in history_top.
std::int32_t ChatWindow::height(const ChatModel& model) const {
    const std::int32_t r = chat_recipient_rows(model);
    return r > 0 ? 318 + kChatButtonRowStep * r : 312;
}

std::int32_t ChatWindow::history_top(const ChatModel& model) {
    const std::int32_t r = chat_recipient_rows(model);
    return r > 0 ? 58 + kChatButtonRowStep * r : 52;
}

// Erasing keeps the order of the remaining seats, so the list stays fit for binary search.
void ChatWindow::prune(const ChatModel& model) {
    std::erase_if(recipients, [&model](std::uint8_t seat) { return !is_chat_partner(model, seat); });
}

void ChatWindow::add_recipient_rows(const ChatModel& model) {
    form.label(ui::Rect{16, 52, 48, 34}, ui::tr("net.chat_to_label"), ui::Align::left, ChatTone::muted);
    form.button(kAllId, ui::Rect{64, 52, 126, 34}, ui::tr("net.chat_all"), true, recipients.empty());
    for (std::size_t k = 0; k < model.partners.size(); ++k) {
        const ChatPartner& partner = model.partners[k];
        // The "All" button takes the first place of the first row.
        const std::size_t place = k + 1;
        // Partner 2 gets place 3, so column 3 of row 0 at x = 460; partner 3 gets place 4 and
        // opens row 1 at x = 64, y = 92.
        const auto column = static_cast<std::int32_t>(place % kChatPartnersPerRow);
        const auto row =
            static_cast<std::int32_t>(std::min<std::size_t>(place / kChatPartnersPerRow, 1000000));
        const std::int32_t x = 64 + 132 * column;
        const std::int32_t y = 52 + kChatButtonRowStep * row;
        const bool chosen = std::binary_search(recipients.begin(), recipients.end(), partner.seat);
        // The id carries the partner's index, which mouse turns back into a seat. The button has
        // no text of its own, as the swatch and the name are laid over it.
        form.button(kFirstPartnerId + static_cast<std::int32_t>(std::min<std::size_t>(k, 1000000)),
                    ui::Rect{x, y, 126, 34}, {}, true, chosen);
        const std::int32_t colour = partner.banner < banner_colours.size() ? banner_colours[partner.banner]
                                                                           : std::int32_t{fallback_colour};
        form.swatch(ui::Rect{x + 8, y + 8, 14, 18}, colour);
        form.label(ui::Rect{x + 24, y, 98, 34}, partner.name, ui::Align::left,
                   chosen ? ChatTone::highlight : ChatTone::normal);
    }
}

void ChatWindow::add_history_rows(const ChatHistory& history, const ui::Fonts& fonts, std::int32_t top) {
    const ui::Font* font = chat_style_font(style, fonts);
    // Newest row first; a line whose start does not fit keeps its end.
    std::vector<ShownChat> rows;
    for (auto line = history.rbegin(); line != history.rend() && rows.size() < kShownRows; ++line) {
        ShownChat whole = shown_chat(*line);
        std::vector<std::string> parts;
        if (font != nullptr) {
            // The wrap width is scaled with the font. The clamp at zero comes before the cast,
            // since a negative value would turn into a huge unsigned width.
            const auto width =
                static_cast<std::uint32_t>(std::lround(std::max(0.0, kChatTextWidth * font->scale)));
            parts = ui::wrap_text(*font, whole.text, width);
        } else {
            parts.push_back(whole.text);
        }
        // Parts are taken from the last to the first, with the limit tested for each: when 7 rows
        // are filled and the next line wraps into 3 parts, only its last part is added.
        for (auto part = parts.rbegin(); part != parts.rend() && rows.size() < kShownRows; ++part)
            rows.push_back({*part, whole.tone});
    }
    const auto m = static_cast<std::int32_t>(rows.size());
    for (std::int32_t i = 0; i < m; ++i) {
        ShownChat& row = rows[static_cast<std::size_t>(i)];
        // Row 0 is the newest and stands lowest. With 8 rows it starts at top + 174 and the oldest
        // at top + 6; with 2 rows they start at top + 30 and top + 6, so a short history fills
        // from the top.
        form.label(ui::Rect{16, top + kChatRowHeight * m - 18 - kChatRowHeight * i, 568, kChatRowHeight},
                   std::move(row.text), ui::Align::left, row.tone);
    }
}

void ChatWindow::add_input_line(const ChatModel& model, std::int32_t top) {
    const ui::Rect line{12, top + 212, 576, 36};
    // Without the right to write there is no field, so the focus and its select-all mark are
    // dropped too. The mark is tested first because the reset removes the focus it depends on.
    if (!model.can_write) {
        form.label(line, ui::tr("net.chat_read_only"), ui::Align::left, ChatTone::muted);
        if (form.focus.has_value()) form.focus_selected = false;
        form.focus.reset();
        return;
    }
    form.field(kFieldId, line, typed, false);
    // A select-all mark made while the focus was elsewhere must not apply to the chat field, where
    // the next typed text would replace everything.
    if (form.focus != kFieldId) form.focus_selected = false;
    form.focus = kFieldId;
    // The hint lies in the same rectangle as the field, so it may appear only while nothing is
    // typed.
    if (!typed.empty()) return;
    std::string names;
    // Going through the partners instead of the recipients supplies the names and lists them in
    // the model's order.
    for (const ChatPartner& partner : model.partners) {
        if (!std::binary_search(recipients.begin(), recipients.end(), partner.seat)) continue;
        if (!names.empty()) names += ", ";
        names += partner.name;
    }
    std::string hint = names.empty() ? ui::tr("net.chat_hint_all") : ui::tr("net.chat_hint_private", {names});
    form.label(line, std::move(hint), ui::Align::left, ChatTone::muted);
}

void ChatWindow::layout(const ChatModel& model, const ChatHistory* history, const ui::Fonts* fonts) {
    // Pruning comes first because the "All" button and the partner buttons show their chosen state
    // from the recipients.
    prune(model);
    form.clear();
    form.panel(ui::Rect{0, 0, kWidth, height(model)});
    form.label(ui::Rect{16, 8, 300, 34}, ui::tr("net.chat"), ui::Align::left, ChatTone::highlight);
    form.button(kCloseId, ui::Rect{454, 8, 130, 34}, ui::tr("net.chat_close"), true, false);
    if (has_chat_recipient_rows(model)) add_recipient_rows(model);
    const std::int32_t top = history_top(model);
    form.panel(ui::Rect{12, top, 576, 204});
    // The history rows are mere labels, so mouse passes null for both pointers and saves the text
    // wrapping.
    if (history != nullptr && fonts != nullptr) add_history_rows(*history, *fonts, top);
    add_input_line(model, top);
}

std::vector<ui::DrawItem> ChatWindow::draw(const ChatModel& model, const ChatHistory& history,
                                           const ui::Fonts& fonts) {
    layout(model, &history, &fonts);
    return form.draw(fonts);
}

std::vector<ui::DrawItem> ChatWindow::draw_recent(const ChatHistory& history, std::uint64_t now,
                                                  const ui::Fonts& fonts) const {
    std::vector<const ChatLine*> taken;
    for (auto line = history.rbegin(); line != history.rend() && taken.size() < kRecentLines; ++line) {
        // The walk stops at the first line that is too old: at 20000 a line from 10001 still
        // shows, one from 10000 does not. Testing for a later time first keeps the unsigned
        // subtraction from wrapping around.
        if (line->time_ms > now || now - line->time_ms > kRecentMs) break;
        taken.push_back(&*line);
    }
    std::vector<ui::DrawItem> items;
    if (taken.empty()) return items;
    const double scale = form.scale;
    const auto j = static_cast<std::int64_t>(taken.size());
    ui::DrawItem& backdrop = items.emplace_back();
    backdrop.kind = ui::DrawItem::Kind::fill;
    backdrop.x = 0;
    // Upwards is negative here. Two lines give a backdrop from -56 to 0, with text boxes at -52
    // and -28, each 24 high, which leaves 4 units above and below. The height is taken from the
    // rounded y, so the lower edge falls exactly on 0.
    backdrop.y = ui::to_pixels(-(kChatRowHeight * j + 8), scale);
    backdrop.w = ui::to_pixels(kWidth, scale);
    backdrop.h = -backdrop.y;
    backdrop.colour = style.well;
    backdrop.faded = 1;
    const ui::Font* font = chat_style_font(style, fonts);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const ShownChat line = shown_chat(*taken[i]);
        ui::DrawItem& item = items.emplace_back();
        item.kind = ui::DrawItem::Kind::text;
        // Each message gets a single item fitted to the width, unlike the open window, where it
        // wraps over several rows.
        item.text = ui::fit_text(font, line.text, kChatTextWidth, false);
        item.sheet = static_cast<std::int32_t>(std::min<std::uint32_t>(style.font, 4));
        item.colour = style.tone_colours[static_cast<std::size_t>(line.tone)];
        item.body_colour = -1;
        item.align = ui::Align::left;
        item.x = ui::to_pixels(10, scale);
        const auto box_top = static_cast<std::int32_t>(-28 - kChatRowHeight * static_cast<std::int64_t>(i));
        item.y = ui::to_pixels(ui::text_bottom(font, box_top, kChatRowHeight), scale);
    }
    return items;
}

void ChatWindow::toggle_partner(std::uint8_t seat) {
    // The lower bound is both the place to look for the seat and the place to insert it, which
    // keeps the list sorted and free of repeats.
    const auto at = std::lower_bound(recipients.begin(), recipients.end(), seat);
    if (at != recipients.end() && *at == seat) {
        recipients.erase(at);
    } else {
        recipients.insert(at, seat);
    }
}

bool ChatWindow::mouse(std::int32_t x, std::int32_t y, bool pressed, const ChatModel& model) {
    // The layout must match the current model before the hit test, or a partner button's id could
    // point at the wrong index.
    layout(model, nullptr, nullptr);
    const std::optional<std::int32_t> id = form.mouse(x, y, pressed, ui::MouseButton::left);
    // A click on a button may move the focus, so it is given back to the field for a player who
    // can write.
    if (model.can_write) {
        if (form.focus != kFieldId) form.focus_selected = false;
        form.focus = kFieldId;
    }
    if (!id.has_value()) return false;
    if (*id == kAllId) {
        recipients.clear();
    } else if (*id == kCloseId) {
        is_open = false;
        return true;
    } else if (*id >= kFirstPartnerId) {
        const auto k = static_cast<std::size_t>(*id - kFirstPartnerId);
        if (k < model.partners.size()) toggle_partner(model.partners[k].seat);
    }
    return false;
}

void ChatWindow::type(std::string_view text) {
    if (text.empty()) return;
    // Marked text is replaced as a whole, and it is cleared before the length test so that the new
    // text has all 200 bytes available.
    if (form.focus_selected && form.focus.has_value()) typed.clear();
    form.focus_selected = false;
    for (const char c : text) {
        if (typed.size() >= kMaxTyped) break;
        // The cast matters where char is signed: Windows-1252 letters from 128 up would otherwise
        // be negative and be dropped as control codes.
        if (static_cast<unsigned char>(c) >= 32) typed.push_back(c);
    }
}

// With partners A, B and C the choice runs everyone, A, B, C, everyone. A choice of several
// partners also goes back to everyone.
void ChatWindow::cycle_recipients(const ChatModel& model) {
    const std::vector<ChatPartner>& partners = model.partners;
    if (partners.empty()) return;
    std::size_t next = partners.size();  // past the last: everyone
    if (recipients.empty()) {
        next = 0;
    } else if (recipients.size() == 1) {
        const auto at = std::find_if(partners.begin(), partners.end(),
                                     [this](const ChatPartner& p) { return p.seat == recipients.front(); });
        next = static_cast<std::size_t>(at - partners.begin()) + 1;
    }
    recipients.clear();
    if (next < partners.size()) recipients.push_back(partners[next].seat);
}

std::optional<ChatSay> ChatWindow::key(const ChatModel& model, int code) {
    prune(model);
    // Select-all returns early because any other code removes the mark below, after its old state
    // has been kept for Backspace.
    if (code == 1) {
        form.focus_selected = form.focus.has_value();
        return std::nullopt;
    }
    const bool marked = form.focus_selected && form.focus.has_value();
    form.focus_selected = false;
    switch (code) {
        case 8:
            if (marked) {
                typed.clear();
            } else if (!typed.empty()) {
                typed.pop_back();
            }
            break;
        case 9:
            cycle_recipients(model);
            break;
        case 13:
            if (!typed.empty() && model.can_write) {
                // The exchange empties the field while the recipients are copied and stay chosen,
                // and the window remains open for the next line. Enter closes it only when there
                // is nothing to send or no right to write.
                ChatSay say{std::exchange(typed, {}), recipients};
                return say;
            }
            is_open = false;
            break;
        case 27:
            is_open = false;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Logging comes before the null check, so a line is noted even when there is no history to keep
// it.
void add_chat_line(ChatHistory* history, ChatLine line, bool log) {
    // The text itself stays out of the log.
    if (log && !line.name.empty()) {
        std::fprintf(stderr, "multiplayer: chat from %s (%zu bytes)\n",
                     halvkit::core::cp1252_to_utf8(line.name).c_str(), line.text.size());
    }
    if (history == nullptr) return;
    // The serial continues from the newest line, so trimming the front never restarts it: after
    // 101 lines the history holds numbers 2 to 101. A number set by the caller is overwritten.
    line.number = history->empty() ? 1 : history->back().number + 1;
    history->push_back(std::move(line));
    while (history->size() > ChatWindow::kMaxLines) history->pop_front();
}

}  // namespace tavro::app
