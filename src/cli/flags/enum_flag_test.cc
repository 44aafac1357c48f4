/*
 * Runs EnumFlag and SliceEnumFlag through tables of inputs and compares the error text, the
 * numbers and the printed names at the end of each case. Each case gets a new flag, so results
 * depend only on its own calls. The values are compared after failed calls too, which pins down
 * what a failure leaves behind.
 */
#include "cli/flags/enum_flag.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/flags/slice_enum_flag.h"

namespace tarvix::flags {
namespace {

// Number 2 stands before 1 here, while kDiskTypeNames has network_ssd before network_hdd: listings
// follow the numbers, not the order given.
const std::vector<EnumValue> kDiskTypes = {
    {0, "unspecified", ""},
    {2, "network_hdd", ""},
    {1, "network_ssd", ""},
    {3, "network_ssd_non_replicated", ""},
    {4, "network_ssd_io_m3", ""},
};
const char* const kDiskTypeNames =
    "unspecified|network_ssd|network_hdd|network_ssd_non_replicated|network_ssd_io_m3";

TEST(EnumFlagTest, Set) {
  struct Case {
    std::string name;
    std::vector<EnumValue> values;
    std::vector<std::string> sets;  // applied in order
    std::string wantErr;            // of the last Set
    int32_t wantNumber;
    std::string wantString;
    std::string wantDeprecation;
  };
  // Both fast and quick stand for 1, but only quick is deprecated, so the message has to follow
  // the chosen name and not the number.
  const std::vector<EnumValue> aliased = {
      {0, "none", ""}, {1, "fast", ""}, {1, "quick", "use fast"}};
  const Case cases[] = {
      {"fresh flag shows the first name of 0", kDiskTypes, {}, "", 0, "unspecified", ""},
      {"fresh flag without a name for 0", {{1, "one", ""}}, {}, "", 0, "", ""},
      {"capitals and spaces", kDiskTypes, {"  NETWORK_SSD \t"}, "", 1, "network_ssd", ""},
      {"unknown name keeps the value as typed", kDiskTypes, {"network_ssd", " Nope "},
       std::string("unexpected flag value \" Nope \". Possible values: ") + kDiskTypeNames, 1, "network_ssd", ""},
      {"a name near one is refused in the same words", kDiskTypes, {"network-hdd"},
       std::string("unexpected flag value \"network-hdd\". Possible values: ") + kDiskTypeNames, 0, "unspecified",
       ""},
      {"alias gives the same number and its own name", aliased, {"quick"}, "", 1, "quick", "use fast"},
      {"first alias", aliased, {"FAST"}, "", 1, "fast", ""},
  };
  for (const Case& c : cases) {
    EnumFlag f(c.values);
    Error err;
    // Only the last result is kept, so an earlier Set in a case is not checked by itself. Without
    // any Set the error stays empty and matches an empty wantErr.
    for (const std::string& s : c.sets) err = f.Set(s);
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    EXPECT_EQ(f.Number(), c.wantNumber) << c.name;
    EXPECT_EQ(f.String(), c.wantString) << c.name;
    EXPECT_EQ(f.DeprecationMessage(), c.wantDeprecation) << c.name;
  }
}

TEST(EnumFlagTest, PossibleValuesInNumberOrder) {
  EnumFlag f(kDiskTypes);
  EXPECT_EQ(f.PossibleValues(), kDiskTypeNames);
  EXPECT_EQ(f.Type(), "enum");
  auto set = f.PossibleValuesSet();
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->size(), 5u);
  // network_ssd was given third but comes second, as it has number 1.
  EXPECT_EQ(set->at(1), "network_ssd");
  // As points into the error it is given: the error must outlive it.
  const Error err = f.Set("x");
  auto* unexpected = errors::As<UnexpectedFlagValueError>(err);
  ASSERT_NE(unexpected, nullptr);
  EXPECT_EQ(unexpected->Value, "x");
}

TEST(SliceEnumFlagTest, Operations) {
  struct Case {
    std::string name;
    // A function lets a case chain several calls and return the error that matters.
    std::function<Error(SliceEnumFlag&)> run;
    std::string wantErr;
    std::vector<int32_t> wantNumbers;
    std::string wantString;
  };
  // Set takes the pieces from left to right and undoes nothing: in "network_ssd,,network_hdd" the
  // first is added, the empty second fails and the third is not reached, which leaves 1. Append
  // does not normalise, so capitals that Set accepts are refused there.
  const Case cases[] = {
      {"fresh", [](SliceEnumFlag&) { return Error(); }, "", {}, ""},
      {"set normalises each piece", [](SliceEnumFlag& f) { return f.Set("network_ssd, NETWORK_HDD"); }, "", {1, 2},
       "network_ssd,network_hdd"},
      {"repeated set accumulates",
       [](SliceEnumFlag& f) {
         // An Error tests true when it holds a failure, so the case ends at the first one.
         if (Error e = f.Set("network_hdd")) return e;
         return f.Set("unspecified,network_hdd");
       },
       "", {2, 0, 2}, "network_hdd,unspecified,network_hdd"},
      {"empty middle piece fails after the first was added",
       [](SliceEnumFlag& f) { return f.Set("network_ssd,,network_hdd"); },
       std::string("unexpected flag value \"\". Possible values: ") + kDiskTypeNames, {1}, "network_ssd"},
      {"empty text fails", [](SliceEnumFlag& f) { return f.Set(""); },
       std::string("unexpected flag value \"\". Possible values: ") + kDiskTypeNames, {}, ""},
      {"append is exact", [](SliceEnumFlag& f) { return f.Append("NETWORK_SSD"); },
       std::string("unexpected flag value \"NETWORK_SSD\". Possible values: ") + kDiskTypeNames, {}, ""},
      {"replace empties and normalises",
       [](SliceEnumFlag& f) {
         if (Error e = f.Set("network_hdd")) return e;
         // The number 2 from the Set before must be gone afterwards, which shows that Replace
         // drops the old values instead of adding to them.
         return f.Replace({" Network_SSD", "unspecified"});
       },
       "", {1, 0}, "network_ssd,unspecified"},
      {"replace stops at the first bad name",
       [](SliceEnumFlag& f) { return f.Replace({"network_ssd", "bad", "unspecified"}); },
       std::string("unexpected flag value \"bad\". Possible values: ") + kDiskTypeNames, {1}, "network_ssd"},
  };
  for (const Case& c : cases) {
    SliceEnumFlag f(kDiskTypes);
    Error err = c.run(f);
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    EXPECT_EQ(f.Numbers(), c.wantNumbers) << c.name;
    EXPECT_EQ(f.String(), c.wantString) << c.name;
    EXPECT_EQ(f.Type(), "enumSlice") << c.name;
  }
}

}  // namespace
}  // namespace tarvix::flags
