#include "forms.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace sim {

namespace {

// One field of a form: its index and the texts it may hold; no texts means
// that any value is the client's to choose.
struct FieldForm {
  std::size_t index;
  std::vector<std::string_view> allowed;
};

struct CommandForm {
  long code;
  std::vector<FieldForm> fields;  // ascending by index, from field 3 on (field 1 of 100)
};

const CommandForm kForms[] = {
    {100, {{1, {"0"}}, {3, {"16"}}, {5, {"Motif Client Version A.01.01.00"}}, {6, {"1"}}, {7, {}}, {8, {}},
           {10, {}}}},
    {101, {{3, {"0"}}}},
    {102, {{3, {"1"}}, {4, {}}, {5, {}}, {6, {"-1"}}, {7, {""}}, {8, {""}}, {9, {"0"}}}},
    {103, {{3, {"1"}}}},
    {104, {{4, {}}, {5, {}}}},
    {105, {{4, {"0", "59"}}, {6, {}}, {7, {}}, {9, {}}, {10, {}}, {11, {"0"}}}},
    {110, {{3, {"0"}}}},
    {111, {{3, {"0"}}}},
    {180, {{3, {"0"}}, {4, {}}, {5, {}}, {6, {}}}},
};

const CommandForm* find_form(long code) {
  for (const CommandForm& f : kForms) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

const FieldForm* field_form(const CommandForm& form, std::size_t index) {
  for (const FieldForm& f : form.fields) {
    if (f.index == index) return &f;
  }
  return nullptr;
}

bool allowed(const FieldForm& f, const std::string& value) {
  return f.allowed.empty() || std::find(f.allowed.begin(), f.allowed.end(), value) != f.allowed.end();
}

}  // namespace

std::optional<std::size_t> form_violation(const Command& command) {
  if (command.field(2) != "0") return 2;
  const CommandForm* form = find_form(command.code);
  if (!form) return std::nullopt;
  // Field 1 is the session reference except where the form names it.
  const std::size_t last = std::max(command.fields.size(), form->fields.back().index + 1);
  for (std::size_t i = 1; i < last; ++i) {
    const FieldForm* f = field_form(*form, i);
    if (f ? !allowed(*f, command.field(i)) : (i >= 3 && !command.field(i).empty())) return i;
  }
  return std::nullopt;
}

}  // namespace sim
