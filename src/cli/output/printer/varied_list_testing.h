// A list of resources that differ in every way the printers care about, for
// tests that compare ways of printing a list: nested messages, maps,
// repeated fields, oneofs, enums (a number the schema does not know among
// them), well-known types, Unicode of one to four bytes, control
// characters, strings YAML must quote, and empty lists and maps.
#pragma once

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/empty.pb.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "marshaltest/marshal_test.pb.h"

namespace tarvix::output::testing {

// Builds item i from i alone, so repeated calls give equal items. Remainders by different divisors
// decide which fields are set, which makes the combinations vary along a list. i must not be
// negative, because the shift for f_int64 takes its count from i.
inline marshaltest::Rich VariedItem(int i) {
  namespace pb = google::protobuf;
  using marshaltest::Inner;
  static const std::vector<std::string> kTexts = {
      "plain",
      "on",
      "No",
      "y",
      "null",
      "123",
      "1.5",
      "0x1F",
      "2024-05-01",
      "12:30",
      "- dash",
      "a: b",
      "#hash",
      "@at",
      "it's",
      "\"quoted\"",
      " leading",
      "trailing ",
      "two\nlines\n",
      "tab\there",
      "\x1b[31mred\x1b[0m",
      "bell\a",
      "cr\rlf",
      "del\x7f",
      "c1 \xc2\x9b control",
      "caf\xc3\xa9",
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
      "rocket \xf0\x9f\x9a\x80",
      "line sep \xe2\x80\xa8 here",
      "bom \xef\xbb\xbf",
      "",
      "node-7.example/path@x",
  };
  // The index wraps around the 32 texts: text(0) and text(32) are both "plain".
  auto text = [&](int k) { return kTexts[static_cast<size_t>(k) % kTexts.size()]; };

  marshaltest::Rich m;
  m.set_id("item-" + std::to_string(i) + "-" + text(i));
  auto* s = m.mutable_scalars();
  s->set_f_double(i % 4 == 0 ? 0.0 : -2.5e-7 * i);
  s->set_f_float(0.1f * static_cast<float>(i));
  s->set_f_int32(i % 2 ? -i : i * 1000);
  // The remainder keeps the shift at 61 or less, inside the positive range of int64_t. Item 5 gets
  // the minimum, item 6 gets 64.
  s->set_f_int64(i % 5 == 0 ? std::numeric_limits<int64_t>::min() : int64_t{1} << (i % 62));
  s->set_f_uint64(std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(i));
  s->set_f_bool(i % 3 == 0);
  s->set_f_string(text(i + 3));
  // The explicit length 4 keeps the leading zero byte, where a C string would end. Item 1 gets one
  // byte, item 9 all four, and item 5 sets an empty value.
  if (i % 4 == 1) s->set_f_bytes(std::string("\x00\x01\xfe\xff", 4).substr(0, static_cast<size_t>(i % 5)));
  // Runs after the scalars are filled and drops them again, so items 3 and 10 have no scalars
  // message at all.
  if (i % 7 == 3) m.clear_scalars();
  // Item 4 gets 99, the number the schema does not name; item 3 gets 3.
  m.set_color(static_cast<marshaltest::Color>(i % 5 == 4 ? 99 : i % 4));
  if (i % 3 != 2) {
    m.mutable_inner()->set_name(text(i + 5));
    m.mutable_inner()->set_size(i);
  }
  for (int k = 0; k < i % 4; ++k) m.add_numbers(k - i);
  for (int k = 0; k < i % 3; ++k) m.add_tags(text(i + k + 7));
  for (int k = 0; k < i % 3; ++k) {
    Inner* item = m.add_items();
    // The first element keeps its name unset, so named and unnamed elements stand in one list.
    if (k > 0) item->set_name(text(i * 3 + k));
    item->set_color(static_cast<marshaltest::Color>(k));
  }
  for (int k = 0; k < i % 4; ++k) m.add_colors(static_cast<marshaltest::Color>((i + k) % 4));
  // The appended k keeps the keys of one item apart whatever the texts are.
  for (int k = 0; k < i % 4; ++k) (*m.mutable_labels())[text(i + 11 + k) + std::to_string(k)] = text(i + k);
  if (i % 2 == 0) (*m.mutable_labels())["team"] = i % 4 == 0 ? "core" : "edge";
  // Item 1 inserts key 9 before key 1, and item 13 has the negative key -3 beside 13. The two keys
  // would meet only at i = 5, which this condition excludes.
  if (i % 3 == 1) {
    (*m.mutable_by_id())[10 - i].set_name(text(i + 13));
    (*m.mutable_by_id())[i].set_color(marshaltest::RED);
  }
  if (i % 4 == 2) {
    (*m.mutable_flags())[true] = text(i);
    (*m.mutable_flags())[false] = "off";
    (*m.mutable_counters())[i * 100] = -i;
    (*m.mutable_color_by_code())[static_cast<uint32_t>(i)] = marshaltest::GREEN;
  }
  // Remainder 0 sets the text, remainder 1 the message, and remainder 2 leaves both unset.
  if (i % 3 == 0) m.set_choice_text(text(i + 17));
  if (i % 3 == 1) m.mutable_choice_inner()->set_size(i);
  if (i % 2 == 1) m.set_opt_count(0);
  if (i % 5 == 2) m.set_opt_name(text(i + 19));
  if (i % 2 == 0) {
    auto* wk = m.mutable_well_known();
    // The sum is computed in int and fits up to i = 120223.
    wk->mutable_timestamp()->set_seconds(1714557600 + i * 3601);
    wk->mutable_timestamp()->set_nanos((i % 4) * 120000000);
    if (i % 4 == 0) {
      // Seconds and nanos of a Duration must agree in sign, so both are negative or both zero:
      // item 4 holds -4.0005 seconds.
      wk->mutable_duration()->set_seconds(-i);
      wk->mutable_duration()->set_nanos(i == 0 ? 0 : -500000);
      auto& fields = *wk->mutable_details()->mutable_fields();
      fields["zone"].set_string_value(text(i + 23));
      fields["count"].set_number_value(i * 1.5);
      fields["nothing"].set_null_value(pb::NULL_VALUE);
      (*fields["nested"].mutable_struct_value()->mutable_fields())["k"].set_string_value(text(i));
      fields["list"].mutable_list_value()->add_values()->set_bool_value(true);
      wk->mutable_value()->set_string_value(text(i + 29));
      wk->mutable_field_mask()->add_paths("spec.boot_disk.attach_mode");
      Inner packed;
      packed.set_name(text(i + 31));
      wk->mutable_any()->PackFrom(packed);
      wk->mutable_int64_value()->set_value(3000000000LL * i);
      // Infinity has no JSON number; items 0 and 8 carry it, item 4 carries 0.25.
      wk->mutable_double_value()->set_value(i % 8 == 0 ? std::numeric_limits<double>::infinity() : 0.25);
    }
    for (int k = 0; k < i % 3; ++k) wk->add_timestamps()->set_seconds(k * 86400);
  }
  if (i % 6 == 5) {
    pb::Duration d;
    d.set_seconds(i);
    m.add_anys()->PackFrom(d);
    // An Empty packs to no bytes, which leaves an Any with a type URL and an empty value.
    m.add_anys()->PackFrom(pb::Empty());
    m.add_blobs("");
    m.add_blobs(text(i));
  }
  return m;
}

inline marshaltest::RichList VariedList(int count) {
  marshaltest::RichList list;
  // An item depends on its index alone, so a shorter list is a prefix of a longer one.
  for (int i = 0; i < count; ++i) *list.add_items() = VariedItem(i);
  return list;
}

}  // namespace tarvix::output::testing
