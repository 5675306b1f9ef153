#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// Writes the text of an object table statement by statement; bytes() gives it
// in the negated form the game stores.
struct CodBuilder {
    std::string text;

    // "name: v1, v2, ..." with each value written as given (numbers, symbols, reals, "strings").
    CodBuilder& set(std::string_view name, std::initializer_list<std::string_view> values);
    CodBuilder& set(std::string_view name, std::int64_t value);
    CodBuilder& set(std::string_view name, std::initializer_list<std::int64_t> values);
    // "Objekt: TYPE" and "Nummer: n".
    CodBuilder& object(std::string_view type, std::int64_t number);
    CodBuilder& object(std::string_view type, std::string_view number_symbol);
    CodBuilder& number(std::int64_t number);
    CodBuilder& end_object();
    CodBuilder& fill(std::int64_t source, std::int64_t count);
    CodBuilder& comment(std::string_view text);
    // A line exactly as given.
    CodBuilder& line(std::string_view raw);

    Bytes bytes() const;
};

// Two classes of residents with what they consume (BGRUPPE), and the unlock
// levels 0 and 15 (BAUINFRA), as every sample building table has them.
void add_residents_and_levels(CodBuilder& b);

// The smallest haeuser.cod the game starts with: the kinds it needs by id
// (22722, 21108, 22601), a warehouse, a house, a road, a sea kind, a farm and a
// workshop with production and building costs, two classes of residents and
// two unlock levels.
std::string minimal_haeuser_text();
Bytes minimal_haeuser_cod();

// Soldier and tower upkeep, as every sample figure table has them.
void add_figure_upkeep(CodBuilder& b);
// A swordsman and one formation, as the minimal figure table has them.
void add_swordsman_and_formation(CodBuilder& b);
// The line formation of three places.
void add_line_formation(CodBuilder& b);

// The smallest figuren.cod: a carrier with its animations, a soldier, soldier
// and tower upkeep, and one formation.
std::string minimal_figuren_text();
Bytes minimal_figuren_cod();

}  // namespace halvwrite
