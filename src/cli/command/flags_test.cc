/*
 * Runs command lines through FlagSet::Parse and compares the outcome as text: the flags that were
 * set, the positional arguments, the refusal messages and the usage listings. Most tests are
 * tables over a Fixture, whose fields receive the parsed values and whose changed() renders the
 * set flags as one string. Parse cases build a new flag set for each row, because a set remembers
 * what was given to it. The secret registry is not part of the fixture, so what one row holds
 * there can outlast it. Options such as sensitive, ignoreUnknown or the normaliser have to be in
 * place before Parse runs.
 */
#include "cli/command/flags.h"

#include <gtest/gtest.h>

#include "base/text/duration.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::command {
namespace {

// A flag set with one flag of every kind, bound to fields the test reads.
struct Fixture {
  // These initialisers are not the flag defaults. Registering a flag writes its default into the
  // bound field, so output already reads "text" once the constructor has run.
  bool verbose = false, all = false, quiet = false;
  std::string name, output;
  int64_t count = 0;
  uint64_t size = 0;
  std::chrono::nanoseconds timeout{0};
  std::vector<std::string> tags, notes;
  std::map<std::string, std::string> labels;
  // Declared after the fields its flags point into, so it is constructed after them and destroyed
  // before them.
  FlagSet fs{"test"};

  // Registration hands fs the addresses of members, so a copied Fixture would own flags that still
  // write into the original; the tests construct it in place. The flags size, timeout and note get
  // no shorthand, which is why a refusal names "--size" alone but "-c, --count" in full.
  Fixture() {
    fs.BoolVar(&verbose, "verbose", "v", false, "");
    fs.BoolVar(&all, "all", "a", false, "");
    fs.BoolVar(&quiet, "quiet", "q", false, "");
    fs.StringVar(&name, "name", "n", "", "");
    fs.StringVar(&output, "output", "o", "text", "");
    fs.IntVar(&count, "count", "c", 0, "");
    fs.UintVar(&size, "size", "", 0, "");
    fs.DurationVar(&timeout, "timeout", "", std::chrono::seconds(20), "");
    // The non-empty default makes replacement visible: "--tag a,b -t c" must end as [a,b,c], not
    // [default,a,b,c]. The first use drops the default and later uses append.
    fs.StringSliceVar(&tags, "tag", "t", {"default"}, "");
    fs.StringArrayVar(&notes, "note", "", {}, "");
    fs.StringToStringVar(&labels, "label", "l", {}, "");
  }
  // The current text of every flag that was set, "name=value" joined by ";".
  std::string changed() const {
    std::string out;
    // Visit passes over flags that were not set and goes by name, not by position on the command
    // line: "-vaq" yields all, quiet, verbose. The text is the parsed value printed again, so
    // "0x1f" comes back as 31 and "1.5h" as 1h30m0s.
    fs.Visit([&](const FlagPtr& f) { out += f->name + "=" + f->value->String() + ";"; });
    return out;
  }
};

TEST(FlagSetParse, Table) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string wantErr;  // empty: success
    std::string wantChanged;
    std::vector<std::string> wantArgs;
    // The number of positional arguments before "--", or -1 if there was none. {"a", "--",
    // "--name", "x"} gives 1, and a leading "--" gives 0, so 0 and "no dash" must stay distinct.
    int wantDash = -1;
  };
  // In a group, letters are read from the left until one takes a value, and that one gets the
  // rest: "-vnx" sets verbose, then name to "x". A refusal quotes the group from the failing
  // letter on, so "-vxq" is reported as "-xq". The numeric rows sit on the limits:
  // 18446744073709551615 is the largest uint64_t, and 9223372036854775808 is one more than int64_t
  // can hold. Rows with a refusal leave the later columns at their defaults.
  const Case cases[] = {
      {"long with =", {"--name=x"}, "", "name=x;", {}},
      {"long with next word", {"--name", "x", "pos"}, "", "name=x;", {"pos"}},
      {"long empty value", {"--name="}, "", "name=;", {}},
      {"bare bool", {"--verbose"}, "", "verbose=true;", {}},
      {"bool =false", {"--verbose=false"}, "", "verbose=false;", {}},
      {"bool does not take next word", {"--verbose", "false"}, "", "verbose=true;", {"false"}},
      {"short value glued", {"-nvalue"}, "", "name=value;", {}},
      {"short value next", {"-n", "value"}, "", "name=value;", {}},
      {"short value =", {"-n=value"}, "", "name=value;", {}},
      {"short group of bools", {"-vaq"}, "", "all=true;quiet=true;verbose=true;", {}},
      {"short group ends in value flag", {"-vnx"}, "", "name=x;verbose=true;", {}},
      {"short group value flag takes next", {"-vn", "x"}, "", "name=x;verbose=true;", {}},
      {"short bool =false", {"-v=false"}, "", "verbose=false;", {}},
      {"interspersed", {"a", "--name", "x", "b", "-v", "c"}, "", "name=x;verbose=true;", {"a", "b", "c"}},
      {"dash alone is positional", {"-", "--verbose"}, "", "verbose=true;", {"-"}},
      {"double dash ends flags", {"a", "--", "--name", "x"}, "", "", {"a", "--name", "x"}, 1},
      {"double dash first", {"--", "-v"}, "", "", {"-v"}, 0},
      {"int prefixes", {"--count", "0x1f"}, "", "count=31;", {}},
      {"negative int", {"--count=-5"}, "", "count=-5;", {}},
      {"int underscores", {"--count=1_000"}, "", "count=1000;", {}},
      {"uint", {"--size", "18446744073709551615"}, "", "size=18446744073709551615;", {}},
      {"duration", {"--timeout", "1.5h"}, "", "timeout=1h30m0s;", {}},
      {"slice replaces default then appends", {"--tag", "a,b", "-t", "c"}, "", "tag=[a,b,c];", {}},
      {"slice quoted comma", {"--tag", "\"a,b\",c"}, "", "tag=[\"a,b\",c];", {}},
      {"array keeps commas", {"--note", "a,b", "--note", "c"}, "", "note=[\"a,b\",c];", {}},
      {"map merges and sorts", {"--label", "b=2,a=1", "-l", "c=3"}, "", "label=[a=1,b=2,c=3];", {}},
      {"map single pair keeps comma", {"--label", "k=a,b"}, "", "label=[\"k=a,b\"];", {}},
      {"unknown long", {"--nope"}, "unknown flag: --nope"},
      {"unknown long with value", {"--nope=1"}, "unknown flag: --nope"},
      {"unknown short", {"-x"}, "unknown shorthand flag: 'x' in -x"},
      {"unknown short in group", {"-vxq"}, "unknown shorthand flag: 'x' in -xq"},
      {"long needs argument", {"--name"}, "flag needs an argument: --name"},
      {"short needs argument", {"-vn"}, "flag needs an argument: 'n' in -n"},
      {"bad syntax triple dash", {"---name"}, "bad flag syntax: ---name"},
      {"bad syntax =", {"--=x"}, "bad flag syntax: --=x"},
      {"invalid bool", {"--verbose=maybe"},
       "invalid argument \"maybe\" for \"-v, --verbose\" flag: a boolean flag takes true or false"},
      {"invalid int", {"--count", "x"}, "invalid argument \"x\" for \"-c, --count\" flag: parsing \"x\": invalid syntax"},
      {"int out of range", {"--count=9223372036854775808"},
       "invalid argument \"9223372036854775808\" for \"-c, --count\" flag: parsing \"9223372036854775808\": value out of range"},
      {"uint negative", {"--size=-1"}, "invalid argument \"-1\" for \"--size\" flag: parsing \"-1\": invalid syntax"},
      {"invalid duration", {"--timeout=5"}, "invalid argument \"5\" for \"--timeout\" flag: time: invalid duration \"5\""},
      {"map without =", {"--label", "x"}, "invalid argument \"x\" for \"-l, --label\" flag: x must be formatted as key=value"},
      {"value quoted in message", {"--count", "a\nb"},
       "invalid argument \"a\\nb\" for \"-c, --count\" flag: parsing \"a\\nb\": invalid syntax"},
  };
  for (const Case& c : cases) {
    // Made anew per row: a tag or label left from an earlier row would otherwise be appended to,
    // and its flag would still count as set.
    Fixture f;
    Error err = f.fs.Parse(c.args);
    // A refusal is compared as a whole message. The row then ends here, because its remaining
    // columns were not filled in and say nothing about the state after a failed parse.
    if (!c.wantErr.empty()) {
      EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      continue;
    }
    // ASSERT returns from the test body, so a row that fails to parse also stops the rows after
    // it.
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(f.changed(), c.wantChanged) << c.name;
    EXPECT_EQ(f.fs.Args(), c.wantArgs) << c.name;
    EXPECT_EQ(f.fs.ArgsLenAtDash(), c.wantDash) << c.name;
  }
}

// A flag whose value is a secret is refused with the value hidden where the
// refusal quotes it, the value's own words included: the flag, the reason
// and the words around the value stay, and no cause keeps the value.
TEST(FlagSetParse, SecretValuesAreHiddenInRefusals) {
  // Each row gives one sensitivity to the whole flag set, a command line that must be refused, and
  // the exact refusal.
  struct Case {
    std::string name;
    Sensitive sensitive;
    std::vector<std::string> args;
    std::string wantErr;
  };
  // Offsets count bytes from zero. "hunter2\xff" fails at 7, just past the seven good bytes; the
  // two-line text has 14 bytes in its first line and 10 in "password: ", so 14 + 10 + 7 = 31. For
  // pairs the offset runs from the start of the pair, name included: "API_KEY=" is 8 bytes, giving
  // 15. A pair's name may be quoted because it is not the secret, but a pair without "=" has no
  // name to show, so the message stops after its number.
  const Case cases[] = {
      {"text not UTF-8", Sensitive::kValue, {"--name", "hunter2\xff"},
       "invalid value for \"-n, --name\" flag: invalid UTF-8 at byte offset 7"},
      {"text not UTF-8 inside", Sensitive::kValue, {"--name", "#cloud-config\npassword: hunter2\xe9("},
       "invalid value for \"-n, --name\" flag: invalid UTF-8 at byte offset 31"},
      {"bool", Sensitive::kValue, {"--verbose=hunter2"},
       "invalid argument \"**HIDDEN**\" for \"-v, --verbose\" flag: a boolean flag takes true or false"},
      {"int", Sensitive::kValue, {"--count", "hunter2"},
       "invalid argument \"**HIDDEN**\" for \"-c, --count\" flag: parsing \"**HIDDEN**\": invalid syntax"},
      {"uint out of range", Sensitive::kValue, {"--size=99999999999999999999"},
       "invalid argument \"**HIDDEN**\" for \"--size\" flag: parsing \"**HIDDEN**\": value out of range"},
      {"map without =", Sensitive::kValue, {"--label", "hunter2"},
       "invalid argument \"**HIDDEN**\" for \"-l, --label\" flag: **HIDDEN** must be formatted as key=value"},
      {"map item without =", Sensitive::kValue, {"--label", "a=1,b=2,hunter2"},
       "invalid argument \"**HIDDEN**\" for \"-l, --label\" flag: **HIDDEN** must be formatted as key=value"},
      {"a list's CSV fault", Sensitive::kValue, {"--tag", "hunter2,\"x"},
       "invalid argument \"**HIDDEN**\" for \"-t, --tag\" flag: extraneous or missing \" in quoted-field"},
      {"pair: the value's bytes", Sensitive::kPairValue, {"--note", "API_KEY=hunter2\xff"},
       "invalid value for \"--note\" flag: invalid UTF-8 at byte offset 15 of pair 1 (\"API_KEY\")"},
      {"pair: the second pair", Sensitive::kPairValue, {"--note", "A=1", "--note", "B=hunter2\xff"},
       "invalid value for \"--note\" flag: invalid UTF-8 at byte offset 9 of pair 2 (\"B\")"},
      {"pair: a name not UTF-8 stays", Sensitive::kPairValue, {"--note", "API\xff=hunter2"},
       "invalid value for \"--note\" flag: invalid UTF-8 at byte offset 3 of pair 1 (\"API\\xff\")"},
      {"pair without =", Sensitive::kPairValue, {"--note", "hunter2\xff"},
       "invalid value for \"--note\" flag: invalid UTF-8 at byte offset 7 of pair 1"},
      {"pair map: the item without = hidden whole", Sensitive::kPairValue, {"--label", "hunter2"},
       "invalid argument \"**HIDDEN**\" for \"-l, --label\" flag: **HIDDEN** must be formatted as key=value"},
      {"no secret", Sensitive::kNo, {"--count", "hunter2"},
       "invalid argument \"hunter2\" for \"-c, --count\" flag: parsing \"hunter2\": invalid syntax"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // VisitAll also reaches flags that have not been set, which at this point is all of them;
    // Visit would find none. The mark has to precede Parse, since the refusal text is made there.
    f.fs.VisitAll([&](const FlagPtr& flag) { flag->sensitive = c.sensitive; });
    Error err = f.fs.Parse(c.args);
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    // The row without a secret expects the value in plain text, so the search below would fail for
    // it.
    if (c.sensitive == Sensitive::kNo) continue;
    // Checking the top message alone is not enough: a wrapped error could still carry the raw text
    // and show it to whoever prints the causes one by one.
    errors::Walk(err, [&](const Error& e) {
      EXPECT_EQ(e.Message().find("hunter2"), std::string::npos) << c.name << ": " << e.Message();
      return true;
    });
  }
}

// A number a narrower field takes (a port) is refused outside its range
// rather than cut to another number; the syntax is every integer flag's.
TEST(FlagSetParse, RangedIntegerFlagsRefuseWhatTheyCannotHold) {
  // Accepted and refused values share one column, which works because a stored port is compared in
  // its decimal form: "0x1f90" is expected as "8080".
  struct Case {
    std::string value;
    std::string want;  // the stored value, or the refusal
  };
  // 0 and 65535 are accepted, so both bounds are inclusive. 4294975784 is 2^32 + 8488 and would
  // pass for port 8488 if it were cut to 32 or 16 bits. 99999999999999999999 does not even fit
  // int64_t, so its refusal comes without the "(0 to 65535)" that the range check adds. "-1" is
  // given as a separate word and is still taken as the value, not as a flag.
  const Case cases[] = {
      {"8080", "8080"},
      {"0", "0"},
      {"65535", "65535"},
      {"0x1f90", "8080"},
      {"65536", "invalid argument \"65536\" for \"--port\" flag: parsing \"65536\": value out of range (0 to 65535)"},
      {"4294975784",
       "invalid argument \"4294975784\" for \"--port\" flag: parsing \"4294975784\": value out of range (0 to 65535)"},
      {"-1", "invalid argument \"-1\" for \"--port\" flag: parsing \"-1\": value out of range (0 to 65535)"},
      {"99999999999999999999",
       "invalid argument \"99999999999999999999\" for \"--port\" flag: parsing \"99999999999999999999\": value out of "
       "range"},
      {"80x", "invalid argument \"80x\" for \"--port\" flag: parsing \"80x\": invalid syntax"},
  };
  for (const Case& c : cases) {
    // 7 is inside the allowed range but is no row's expected result, so finding it after a refusal
    // shows that the field was not written.
    int64_t port = 7;
    FlagSet fs("test");
    // Var takes a ready-made value object, which is how a flag gets a range that IntVar has no
    // parameter for.
    fs.Var(NewIntRangeValue(&port, 0, 65535), "port", "", "");
    Error err = fs.Parse({"--port", c.value});
    EXPECT_EQ(err ? err.Message() : std::to_string(port), c.want) << c.value;
    if (err) EXPECT_EQ(port, 7) << c.value << ": a refused value is not stored";
  }
}

// A secret flag's value is held as it is read, before it is parsed, so
// that a later echo of it is hidden too; of KEY=VALUE items only the values.
// A short one (a password, a PIN) is held as a whole word.
TEST(FlagSetParse, SecretValuesAreHeldAsTheyAreRead) {
  // Each row parses one flag, then passes echo through the registry and expects want back.
  struct Case {
    std::string name;
    Sensitive sensitive;
    std::string flag;
    std::string value;
    std::string echo;
    std::string want;
  };
  // The values differ from row to row because the registry is reached through a free function and
  // is not reset between rows; a repeated value could be hidden thanks to an earlier row. The
  // short values show whole-word matching: hunt3r7 is hidden where it stands alone, while
  // hunt3r77, which contains it, stays readable. In the label row the list is split first, so the
  // two values are held separately and their names are not held.
  const Case cases[] = {
      {"a whole value", Sensitive::kValue, "name", "WHOLEheldValue1", "x WHOLEheldValue1 y", "x **HIDDEN** y"},
      {"a refused value", Sensitive::kValue, "count", "REFUSEDheldValue2", "REFUSEDheldValue2", "**HIDDEN**"},
      {"a pair's value, not its name", Sensitive::kPairValue, "note", "API_TOKEN_NAME=PAIRheldValue3",
       "API_TOKEN_NAME=PAIRheldValue3", "API_TOKEN_NAME=**HIDDEN**"},
      {"each pair's value of a list", Sensitive::kPairValue, "label",
       "FIRST_NAME=LISTheldValue4,SECOND_NAME=LISTheldValue5",
       "FIRST_NAME LISTheldValue4 SECOND_NAME LISTheldValue5", "FIRST_NAME **HIDDEN** SECOND_NAME **HIDDEN**"},
      {"a pair without a name", Sensitive::kPairValue, "note", "NAMELESSheldValue6", "NAMELESSheldValue6",
       "**HIDDEN**"},
      {"no secret", Sensitive::kNo, "name", "PLAINnotHeld7", "PLAINnotHeld7", "PLAINnotHeld7"},
      {"a short value, as a whole word", Sensitive::kValue, "name", "hunt3r7", "bad password hunt3r7 given, hunt3r77",
       "bad password **HIDDEN** given, hunt3r77"},
      {"a short pair's value, as a whole word", Sensitive::kPairValue, "note", "PIN=739152", "PIN=739152 pin 739152",
       "PIN=**HIDDEN** pin **HIDDEN**"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.fs.VisitAll([&](const FlagPtr& flag) { flag->sensitive = c.sensitive; });
    (void)f.fs.Parse({"--" + c.flag, c.value});
    // The result of Parse is dropped on purpose: "REFUSEDheldValue2" is no integer and fails for
    // --count, yet it must be held all the same, since the error path is where it is likely to be
    // echoed.
    EXPECT_EQ(secrets::HeldSecrets().Hide(c.echo), c.want) << c.name;
  }
}

// With ignoreUnknown set, an unknown flag is dropped instead of refused. The parser cannot know
// whether such a flag takes a value, so it goes by the look of the next word.
TEST(FlagSetParse, IgnoreUnknownSkipsFlagAndItsValue) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> wantArgs;
    std::string wantChanged;
  };
  // After "--nope" the word "v" is swallowed as its value, but "--verbose" starts with a dash and
  // is parsed as a flag of its own. In "-xv" just the x is skipped and v still sets verbose,
  // whereas in "-x=v" everything after "=" belongs to the unknown flag, so verbose stays unset.
  const Case cases[] = {
      {"long takes next word", {"--nope", "v", "pos"}, {"pos"}, ""},
      {"long before flag", {"--nope", "--verbose", "pos"}, {"pos"}, "verbose=true;"},
      {"long with =", {"--nope=v", "pos"}, {"pos"}, ""},
      {"short takes next word", {"-x", "v", "pos"}, {"pos"}, ""},
      {"short =", {"-x=v", "pos"}, {"pos"}, ""},
      {"known after unknown in group", {"-xv"}, {}, "verbose=true;"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.fs.ignoreUnknown = true;
    ASSERT_FALSE(f.fs.Parse(c.args)) << c.name;
    // Args shows that the swallowed word did not slip through as a positional argument; changed()
    // below shows that known flags nearby were still applied.
    EXPECT_EQ(f.fs.Args(), c.wantArgs) << c.name;
    EXPECT_EQ(f.changed(), c.wantChanged) << c.name;
  }
}

TEST(FlagSet, DeprecationNotices) {
  Fixture f;
  // Marking the whole flag deprecated also hides it, as the last check of this test confirms. The
  // message given here becomes the tail of the notice.
  ASSERT_FALSE(f.fs.MarkDeprecated("name", "use --output instead"));
  // Set directly on the flag, this concerns the letter alone: the notice comes up because the
  // command line says -q.
  f.fs.Lookup("quiet")->shorthandDeprecated = "use --quiet";
  std::vector<std::string> notices;
  // Collects the notices in a local vector, so their text and order can be compared. They arrive
  // in the order the flags are used.
  f.fs.notice = [&](const std::string& line) { notices.push_back(line); };
  ASSERT_FALSE(f.fs.Parse({"--name", "x", "-q"}));
  EXPECT_EQ(notices, (std::vector<std::string>{"Flag --name has been deprecated, use --output instead",
                                               "Flag shorthand -q has been deprecated, use --quiet"}));
  EXPECT_TRUE(f.fs.Lookup("name")->hidden);
}

TEST(FlagSet, DefaultsAndChanged) {
  Fixture f;
  // No Parse has run yet, so the default must already be in the field. defValue keeps the default
  // as text in the printed form of the flag's type: 20 seconds is "20s" and a one-item list is
  // "[default]".
  EXPECT_EQ(f.output, "text");
  EXPECT_EQ(f.fs.Lookup("output")->defValue, "text");
  EXPECT_EQ(f.fs.Lookup("timeout")->defValue, "20s");
  EXPECT_EQ(f.fs.Lookup("tag")->defValue, "[default]");
  // Set by name counts as a change just as a parsed flag does, which Changed and NFlag confirm.
  // The bound field is now "json", while flags left at their default are not counted.
  ASSERT_FALSE(f.fs.Set("output", "json"));
  EXPECT_TRUE(f.fs.Changed("output"));
  EXPECT_FALSE(f.fs.Changed("name"));
  EXPECT_EQ(f.fs.NFlag(), 1u);
  EXPECT_EQ(f.fs.Set("missing", "x").Message(), "no such flag -missing");
}

TEST(FlagSet, NormalizeFuncMapsAliases) {
  Fixture f;
  // The function is installed after the flags were registered and must hand back names it does not
  // map unchanged, or the other flags could no longer be found under their own names.
  f.fs.SetNormalizeFunc([](const FlagSet&, std::string_view name) {
    return name == "old-name" ? std::string("name") : std::string(name);
  });
  ASSERT_FALSE(f.fs.Parse({"--old-name", "x"}));
  EXPECT_EQ(f.name, "x");
  // Compares pointers: the alias leads to the same flag object, not to a copy with a value and a
  // set state of its own.
  EXPECT_EQ(f.fs.Lookup("old-name"), f.fs.Lookup("name"));
}

// A refused value names the flag as the command line gave it.
TEST(FlagSet, RefusalNamesTheFlagAsTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The texts end at "flag: " because the reason after it belongs to duration parsing. The two
  // alias rows cover both ways of giving a value, and the last row shows that the real name is
  // reported when that was typed.
  const Case cases[] = {
      {{"--old-timeout", "soon"}, "invalid argument \"soon\" for \"--old-timeout\" flag: "},
      {{"--old-timeout=soon"}, "invalid argument \"soon\" for \"--old-timeout\" flag: "},
      {{"--timeout", "soon"}, "invalid argument \"soon\" for \"--timeout\" flag: "},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.fs.SetNormalizeFunc([](const FlagSet&, std::string_view name) {
      return name == "old-timeout" ? std::string("timeout") : std::string(name);
    });
    Error err = f.fs.Parse(c.args);
    ASSERT_TRUE(err) << c.args[0];
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.Message().rfind(c.want, 0), 0u) << err.Message();
  }
}

// A name already taken, as typed or through the normaliser, keeps its flag.
TEST(FlagSet, AddFlagIfNewKeepsTakenNames) {
  Fixture f;
  f.fs.SetNormalizeFunc([](const FlagSet&, std::string_view name) {
    return name == "old-name" ? std::string("name") : std::string(name);
  });
  // Kept to compare identity later. The candidates below are bool flags while "name" is a string
  // flag, so a replacement would be a different object.
  const FlagPtr first = f.fs.Lookup("name");
  const size_t before = f.fs.InOrder().size();
  bool other = false;
  // "name" collides as typed, "old-name" only after the normaliser has mapped it to "name".
  for (const char* taken : {"name", "old-name"}) {
    EXPECT_FALSE(f.fs.AddFlagIfNew(NewFlag(NewBoolValue(&other), taken, "", ""))) << taken;
    EXPECT_EQ(f.fs.Lookup("name"), first) << taken;
  }
  // A refused flag must leave no trace in the registration order either, or it could turn up in a
  // listing without being reachable by name.
  EXPECT_EQ(f.fs.InOrder().size(), before);
  EXPECT_TRUE(f.fs.AddFlagIfNew(NewFlag(NewBoolValue(&other), "fresh", "", "")));
  // InOrder follows registration, so the flag just added comes last whatever its name.
  EXPECT_EQ(f.fs.InOrder().back()->name, "fresh");
  EXPECT_EQ(f.fs.InOrder().size(), before + 1);
}

// The flags are registered out of alphabetical order so that sorting shows in the output. Several
// share one variable, which is harmless here because just the usage text is read.
TEST(FlagSet, FlagUsages) {
  bool b = false;
  std::string s;
  int64_t i = 0;
  uint64_t u = 0;
  std::chrono::nanoseconds d{0};
  std::vector<std::string> sl, arr;
  std::map<std::string, std::string> m;
  FlagSet fs;
  fs.StringVar(&s, "config", "c", "", "Provide path to config file.");
  // The default is shown quoted for a string, bare for other types, and left out when it is the
  // type's empty or zero value: "yaml", 10 and [a] appear, but not false, 0, a zero duration or an
  // empty list.
  fs.StringVar(&s, "format", "", "yaml", "Output format.");
  fs.BoolVar(&b, "debug", "", false, "Debug logging.");
  fs.BoolVar(&b, "color", "", true, "Colors.");
  fs.IntVar(&i, "limit", "", 10, "Limit.");
  fs.UintVar(&u, "size", "", 0, "Size.");
  fs.DurationVar(&d, "timeout", "", std::chrono::minutes(15), "Timeout.");
  fs.DurationVar(&d, "wait", "", std::chrono::nanoseconds(0), "Wait.");
  fs.StringSliceVar(&sl, "tags", "", {}, "Tags.");
  fs.StringArrayVar(&arr, "notes", "", {"a"}, "Notes.");
  fs.StringToStringVar(&m, "labels", "", {}, "Labels.");
  fs.StringVar(&s, "secret", "", "", "Hidden.");
  // A hidden flag still exists in the set but gets no row in the listing expected below.
  ASSERT_FALSE(fs.MarkHidden("secret"));
  // The second line of a description has to start in the description column. The longest entry,
  // "--labels stringToString", ends at column 29, so with three spaces between them the
  // descriptions begin after 32 characters.
  fs.StringVar(&s, "multi", "", "", "Line one.\nLine two.");
  EXPECT_EQ(fs.FlagUsages(),
            "      --color                   Colors. (default true)\n"
            "  -c, --config string           Provide path to config file.\n"
            "      --debug                   Debug logging.\n"
            "      --format string           Output format. (default \"yaml\")\n"
            "      --labels stringToString   Labels.\n"
            "      --limit int               Limit. (default 10)\n"
            "      --multi string            Line one.\n"
            "                                Line two.\n"
            "      --notes stringArray       Notes. (default [a])\n"
            "      --size uint               Size.\n"
            "      --tags strings            Tags.\n"
            "      --timeout duration        Timeout. (default 15m0s)\n"
            "      --wait duration           Wait.\n");
  // Read when the listing is made, so it can be switched after registration: config, registered
  // first, now leads instead of color. The 40 characters compared are the 32 before the
  // description plus "Provide ".
  fs.sortFlags = false;
  EXPECT_EQ(fs.FlagUsages().substr(0, 40), "  -c, --config string           Provide ");
}

TEST(FlagSet, FlagUsagesWrapped) {
  std::string s;
  FlagSet fs;
  fs.StringVar(&s, "name", "", "", "one two three four five six seven eight nine ten eleven twelve");
  // The width is a limit, not a target. The text starts after 22 characters; "seven" would end the
  // first row at 55, yet it moves down, and the second row then ends at 56. Both stay below 60.
  EXPECT_EQ(fs.FlagUsagesWrapped(60),
            "      --name string   one two three four five six\n"
            "                      seven eight nine ten eleven twelve\n");
}

}  // namespace
TEST(ValuePlace, NamesTheValueByItsOrdinalAmongSeveral) {
  // With a single value there is nothing to tell apart, so the ordinal is left out.
  EXPECT_EQ(ValuePlace("--env", 0, 1), "the --env value");
  // The index counts from zero and the ordinal from one. 11, 12 and 13 take "th" despite their
  // last digit, and so does 111, while 21, 22 and 102 follow the last digit again.
  const std::pair<size_t, const char*> cases[] = {{0, "1st"},   {1, "2nd"},   {2, "3rd"},   {3, "4th"},
                                                  {10, "11th"}, {11, "12th"}, {12, "13th"}, {20, "21st"},
                                                  {21, "22nd"}, {110, "111th"}, {101, "102nd"}};
  // The total of 200 is larger than any index in the table, so each one is valid and an ordinal is
  // due.
  for (const auto& [index, ordinal] : cases) {
    EXPECT_EQ(ValuePlace("--input", index, 200), std::string("the ") + ordinal + " --input value") << index;
  }
}

}  // namespace tarvix::command
