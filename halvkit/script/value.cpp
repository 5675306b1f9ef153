/*
 * Fills a table while it is still mutable, then hands it out as const.
 */
#include "halvkit/script/value.h"

namespace halvkit::script {

Value make_table(std::vector<std::pair<std::string, Value>> named, std::vector<Value> list) {
    auto table = std::make_shared<Table>();
    table->named = std::move(named);
    table->list = std::move(list);
    // Moving passes on the one reference without touching its count.
    return Value{std::shared_ptr<const Table>(std::move(table))};
}

}  // namespace halvkit::script
