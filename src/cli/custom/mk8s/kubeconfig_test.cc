#include "cli/custom/mk8s/kubeconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/fs/testing_tempdir.h"
#include "base/yaml/document.h"
#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_pyyaml.h"
#include "testing/process/process.h"

namespace tarvix::mk8s {
namespace {

// Whatever the file holds, the document written after setting a cluster's
// entries reads again, with the file's own members as they were.
TEST(KubeconfigTest, WrittenDocumentReadsAgain) {
  struct Case {
    std::string name;
    std::string text;
    std::string value;  // the value of the file's one member, as read
  };
  std::string controls;
  for (int i = 0; i < 300; ++i) controls += "\\x18";
  const std::string quotes(300, '"');
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const Case cases[] = {
      // Escaped, each control character takes four characters: the key
      // would pass the length a key on its line may have.
      {"long key of control characters", "? \"" + controls + "\"\n: v\n", "v"},
      {"long key of quotes", "'" + quotes + "': v\n", "v"},
      // Quoted with every character past ASCII escaped.
      {"long key past ASCII after a document marker", "\"---\\P" + accents + "\": v\n", "v"},
      {"quoted long key past ASCII and a line separator", "\"\\L" + accents + "\": v\n", "v"},
      // A carriage return in the text (escaped: a bare one breaks the line);
      // written plain before the line feed it would end the line and leave
      // "/:" a key.
      {"carriage return after a colon", "s: \"/:\\r\"", "/:\r"},
      {"short key", "k: v\n", "v"},
  };
  for (const auto& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCluster("c", "https://203.0.113.7", "pem");
    config->SetContext("ctx", "c", "u");
    const std::string written = *config->Encode();
    auto reread = Kubeconfig::Parse(written);
    ASSERT_TRUE(reread.ok()) << c.name << ": " << reread.error().Message() << "\n" << written;
    EXPECT_TRUE(reread->HasContext("ctx")) << c.name;
    const yamldoc::Node again = *yamldoc::LoadDocument(written);
    const yamldoc::Node first = *yamldoc::LoadDocument(c.text);
    ASSERT_EQ(first.Members()[0].second.Text(), c.value) << c.name;
    const yamldoc::Node* member = again.Find(first.Members()[0].first.Text());
    ASSERT_NE(member, nullptr) << c.name << "\n" << written;
    EXPECT_EQ(member->Text(), c.value) << c.name;
  }
}

// Whether got holds what want holds, aliases expanded; lists may go on.
bool Holds(const yamldoc::Node& got, const yamldoc::Node& want) {
  if (got.GetKind() != want.GetKind()) return false;
  if (want.IsScalar()) return got.Text() == want.Text();
  if (want.IsSequence()) {
    if (got.Size() < want.Size()) return false;
    for (size_t i = 0; i < want.Size(); ++i) {
      if (!Holds(got.Items()[i], want.Items()[i])) return false;
    }
    return true;
  }
  for (const auto& [key, value] : want.Members()) {
    const yamldoc::Node* there = got.Find(key.Text());
    if (there == nullptr || !Holds(*there, value)) return false;
  }
  return true;
}

// Every node is written back with the tag the file gave it, in the form it
// was written in or verbatim, and reads back as the node it was: a token
// tagged null stays none, binary data binary, a collection's tag stays.
TEST(KubeconfigTest, TagsAreWrittenBack) {
  struct Case {
    std::string name;
    std::string text;   // the file's one member, x
    std::string value;  // x's value as read; "(null)" for null
    std::string tag;    // x's tag as read
    std::string written;  // x as written
  };
  const Case cases[] = {
      {"null on null", "x: !!null null\n", "(null)", "tag:yaml.org,2002:null", "x: !!null null"},
      {"binary data", "x: !!binary aGk=\n", "aGk=", "tag:yaml.org,2002:binary", "x: !!binary aGk="},
      {"a number as text", "x: !!str 5\n", "5", "tag:yaml.org,2002:str", "x: !!str 5"},
      {"empty text", "x: !!str\n", "", "tag:yaml.org,2002:str", "x: !!str"},
      {"a verbatim tag of the schema", "x: !<tag:yaml.org,2002:int> 7\n", "7", "tag:yaml.org,2002:int", "x: !!int 7"},
      {"a tag of the file's own", "x: !custom v\n", "v", "!custom", "x: !custom v"},
      {"a handle of a directive", "%TAG !e! tag:example.com,2000:\n---\nx: !e!v w\n", "w", "tag:example.com,2000:v",
       "x: !<tag:example.com,2000:v> w"},
      // Its shorthand would read as another tag: every tag is written
      // verbatim (the emitter escapes its "!").
      {"a prefix with what only a verbatim tag holds", "%TAG !e! !a,b\n---\nx: !e!v w\n", "w", "!a,bv",
       "x: !<%21a,bv> w"},
      {"a tagged mapping", "x: !!map {k: v}\n", "(mapping)", "tag:yaml.org,2002:map", "x: !!map\n  k: v"},
      {"a tagged list with an anchor", "x: &l !!seq [v]\ny: *l\n", "(list)", "tag:yaml.org,2002:seq",
       "x: &l !!seq\n- v"},
      // kubectl reads a key of no text there, and so it stays: the emitter
      // quotes an empty key.
      {"the merge tag on a key of no text", "x: {!!merge : {k: v}}\n", "(mapping)", "",
       "x:\n  !!merge '':\n    k: v"},
      {"a merge key under the non-specific tag", "x: {! <<: {k: v}}\n", "(mapping)", "", "x:\n  <<:\n    k: v"},
  };
  for (const auto& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCurrentContext("ctx");
    const std::string written = *config->Encode();
    EXPECT_NE(written.find(c.written + "\n"), std::string::npos) << c.name << "\n" << written;
    auto reread = yamldoc::LoadDocument(written);
    ASSERT_TRUE(reread.ok()) << c.name << ": " << reread.error().Message();
    const yamldoc::Node& x = *reread->Find("x");
    EXPECT_EQ(x.Tag(), c.tag) << c.name;
    if (c.value == "(null)") {
      EXPECT_TRUE(x.IsNull()) << c.name;
    } else if (c.value == "(mapping)") {
      EXPECT_TRUE(x.IsMapping()) << c.name;
    } else if (c.value == "(list)") {
      EXPECT_TRUE(x.IsSequence()) << c.name;
    } else {
      EXPECT_EQ(x.Text(), c.value) << c.name;
    }
  }
}

// A node the file reaches through aliases is written once, under its
// anchor, and its aliases stay aliases: writing out what each stands for
// made a file of kilobytes gigabytes long.
TEST(KubeconfigTest, AnchorsAndAliasesAreKept) {
  const std::string big(100'000, 'x');
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> kept;  // texts the written file holds
  };
  const Case cases[] = {
      {"a cluster used by many entries",
       "clusters:\n- name: a\n  cluster: &c {server: \"https://" + big + "\"}\n" +
           [] {
             std::string entries;
             for (int i = 0; i < 50; ++i) entries += "- name: b" + std::to_string(i) + "\n  cluster: *c\n";
             return entries;
           }(),
       {"cluster: &c\n", "cluster: *c\n"}},
      {"a merge key", "users:\n- name: a\n  user: &base {token: t}\n- name: b\n  user: {<<: *base, x: y}\n",
       {"user: &base\n", "<<: *base\n"}},
      {"an anchor after a tag", "preferences: !m &p {colors: true}\nextensions:\n- name: e\n  extension: *p\n",
       {"&p", "extension: *p\n"}},
      // The list set is a list of its own; its other uses keep the old one,
      // under its anchor, and the entry both hold is written once.
      {"a list of clusters used twice more", "clusters: &L [{name: a, cluster: {}}]\nextensions: *L\nx: *L\n",
       {"- &a1\n  name: a\n  cluster: {}\n", "extensions: &L\n- *a1\n", "x: *L\n"}},
      // An anchor defined again names another node: the second is written
      // under a name of its own.
      {"an anchor defined again", "preferences: &a {}\nx: *a\ny: &a [1]\nz: *a\n",
       {"preferences: &a {}\n", "x: *a\n", "y: &a1\n- 1\n", "z: *a1\n"}},
      // An anchor the file does not use again is kept all the same.
      {"an anchor without an alias", "preferences: &p {colors: true}\n", {"preferences: &p\n  colors: true\n"}},
  };
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCluster("new", "https://203.0.113.7", "pem");
    config->SetContext("ctx", "new", "u");
    const std::string written = *config->Encode();
    EXPECT_LT(written.size(), 2 * c.text.size() + 1000) << c.name;
    for (const std::string& kept : c.kept) EXPECT_NE(written.find(kept), std::string::npos) << c.name << "\n" << written;
    // What the file meant is what the written one means, the entries set
    // added at the ends of their lists.
    auto after = yamldoc::LoadDocument(written);
    ASSERT_TRUE(after.ok()) << c.name << ": " << after.error().Message() << "\n" << written.substr(0, 2000);
    EXPECT_TRUE(Holds(*after, *yamldoc::LoadDocument(c.text))) << c.name << "\n" << written.substr(0, 2000);
  }
}

// A kubeconfig kubectl does not load is refused where kubectl stumbles:
// the types its loader gives the fields of the schema (YAML 1.1's words and
// numbers), base64 data, the kind and version, and what its YAML cannot
// turn into JSON anywhere. kubectl, where it is installed, judges each case.
TEST(KubeconfigTest, WhatKubectlDoesNotLoadIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;  // after "decode kubeconfig: "; empty: read
  };
  const std::string user = "users:\n- name: u\n  user:\n    ";
  const std::string cluster = "clusters:\n- name: c\n  cluster:\n    ";
  const std::string exec = user + "exec:\n      command: c\n      ";
  const std::string excessive = "the document contains excessive aliasing, which kubectl refuses";
  // A comment of 300,000 bytes, which gives aliases the room a file of its
  // size has.
  const std::string room = "#" + std::string(300000, 'c') + "\n";
  // n of what item(i) gives, between commas.
  const auto joined = [](int n, const auto& item) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i > 0 ? ", " : "") + item(i);
    return out;
  };
  const auto zeros = [&joined](int n) { return "[" + joined(n, [](int) { return std::string("0"); }) + "]"; };
  // Levels of aliases after a list of pad numbers.
  const auto aliases = [&](int levels, int n, int pad) {
    return (pad > 0 ? "p: " + zeros(pad) + "\n" : "") + yamldoc::testing::AliasLevels(levels, n);
  };
  // Three levels of twenty aliases under a mapping, merged in a list with a
  // mapping of 200 keys: kubectl decodes the list from the last, and so the
  // keys before the aliases, which read first would be refused with up to
  // 439 nodes before them.
  const auto merged = [&](int pad) {
    return aliases(3, 20, pad) + "b: &b {a: *l3}\nm: {<<: [*b, {" +
           joined(200, [](int i) { return "k" + std::to_string(i) + ": 0"; }) + "}]}\n";
  };
  const Case cases[] = {
      // Booleans: YAML 1.1's words in three cases, nothing else.
      {"colors yEs", "preferences: {colors: yEs}\n",
       "line 1, column 23: preferences.colors is not a boolean (kubectl reads a string there)"},
      {"colors quoted", "preferences: {colors: \"true\"}\n",
       "line 1, column 23: preferences.colors is not a boolean (kubectl reads a string there)"},
      {"colors 1", "preferences: {colors: 1}\n",
       "line 1, column 23: preferences.colors is not a boolean (kubectl reads a number there)"},
      {"colors tagged a string", "preferences: {colors: !!str true}\n",
       "line 1, column 23: preferences.colors is not a boolean (kubectl reads a string there)"},
      {"colors yes", "preferences: {colors: yes}\n", ""},
      {"colors Yes", "preferences: {colors: Yes}\n", ""},
      {"colors on", "preferences: {colors: on}\n", ""},
      {"colors y", "preferences: {colors: y}\n", ""},
      {"colors OFF", "preferences: {colors: OFF}\n", ""},
      {"colors tagged yes", "preferences: {colors: !!bool yes}\n", ""},
      {"colors null", "preferences: {colors: ~}\n", ""},
      {"a key in another case is not the field", "preferences: {Colors: yEs}\n", ""},
      {"a key of binary data is the field it decodes to", "preferences: {!!binary Y29sb3Jz: yEs}\n",
       "line 1, column 34: preferences.colors is not a boolean (kubectl reads a string there)"},
      {"insecure-skip-tls-verify yEs", cluster + "insecure-skip-tls-verify: yEs\n",
       "line 4, column 31: clusters[0].cluster.insecure-skip-tls-verify is not a boolean (kubectl reads a string "
       "there)"},
      {"disable-compression 0", cluster + "disable-compression: 0\n",
       "line 4, column 26: clusters[0].cluster.disable-compression is not a boolean (kubectl reads a number there)"},
      {"provideClusterInfo yEs", exec + "provideClusterInfo: yEs\n",
       "line 6, column 27: users[0].user.exec.provideClusterInfo is not a boolean (kubectl reads a string there)"},
      // Strings: what YAML 1.1 reads as a number, a boolean, a list or a
      // mapping is not one.
      {"kind 5", "kind: 5\n", "line 1, column 7: kind is not a string (kubectl reads a number there)"},
      {"token [a]", user + "token: [a]\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a list there)"},
      {"token yes", user + "token: yes\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a boolean there)"},
      {"token an octal", user + "token: 017\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token with separators", user + "token: 1_000\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token a separator last", user + "token: 1_\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token an exponent", user + "token: 1e3\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token a large integer", user + "token: 18446744073709551615\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token an integer tagged", user + "token: !!int \"5\"\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      {"token a mapping", user + "token: {a: b}\n",
       "line 4, column 12: users[0].user.token is not a string (kubectl reads a mapping there)"},
      {"token of a time", user + "token: 12:30\n", ""},
      {"token of a date", user + "token: 2001-12-14\n", ""},
      {"token 0x", user + "token: 0x\n", ""},
      {"token a separator first", user + "token: _1\n", ""},
      {"token a separator after a dot", user + "token: ._5\n", ""},
      {"token past a double", user + "token: 1e400\n", ""},
      {"token past 64 bits in hex", user + "token: 0x10000000000000000\n", ""},
      {"token .iNf", user + "token: .iNf\n", ""},
      {"token of binary data", user + "token: !!binary aGk=\n", ""},
      {"token of a tag of its own", user + "token: !t 5\n", ""},
      {"token null", user + "token: ~\n", ""},
      {"current-context yes", "current-context: yes\n",
       "line 1, column 18: current-context is not a string (kubectl reads a boolean there)"},
      {"a cluster's name 5", "clusters: [{name: 5, cluster: {}}]\n",
       "line 1, column 19: clusters[0].name is not a string (kubectl reads a number there)"},
      {"server 1.5", cluster + "server: 1.5\n",
       "line 4, column 13: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      {"proxy-url 0x1F", cluster + "proxy-url: 0x1F\n",
       "line 4, column 16: clusters[0].cluster.proxy-url is not a string (kubectl reads a number there)"},
      {"namespace 5", "contexts: [{name: x, context: {namespace: 5}}]\n",
       "line 1, column 43: contexts[0].context.namespace is not a string (kubectl reads a number there)"},
      {"interactiveMode 5", exec + "interactiveMode: 5\n",
       "line 6, column 24: users[0].user.exec.interactiveMode is not a string (kubectl reads a number there)"},
      {"interactiveMode of another word", exec + "interactiveMode: Bogus\n", ""},
      // Base64 data.
      {"certificate-authority-data not base64", cluster + "certificate-authority-data: \"not base64!\"\n",
       "line 4, column 33: clusters[0].cluster.certificate-authority-data is not base64 data (illegal base64 data)"},
      {"certificate-authority-data without its padding", cluster + "certificate-authority-data: aGk\n",
       "line 4, column 33: clusters[0].cluster.certificate-authority-data is not base64 data (illegal base64 data)"},
      {"certificate-authority-data of binary data", cluster + "certificate-authority-data: !!binary aGk=\n",
       "line 4, column 33: clusters[0].cluster.certificate-authority-data is not base64 data (illegal base64 data)"},
      {"certificate-authority-data a number", cluster + "certificate-authority-data: 1234\n",
       "line 4, column 33: clusters[0].cluster.certificate-authority-data is not base64 data (kubectl reads a number "
       "there)"},
      {"certificate-authority-data over lines", cluster + "certificate-authority-data: \"aG\\nk=\"\n", ""},
      {"client-key-data not base64", user + "client-key-data: x\n",
       "line 4, column 22: users[0].user.client-key-data is not base64 data (illegal base64 data)"},
      {"client-certificate-data not base64", user + "client-certificate-data: x\n",
       "line 4, column 30: users[0].user.client-certificate-data is not base64 data (illegal base64 data)"},
      // Lists, mappings and their items.
      {"preferences a list", "preferences: []\n", "line 1, column 14: preferences is not a mapping"},
      {"clusters a mapping", "clusters: {}\n", "line 1, column 11: clusters is not a list"},
      {"a cluster that is a number", "clusters: [5]\n", "line 1, column 12: clusters[0] is not a mapping"},
      {"a user that is a list", "users: [{name: u, user: []}]\n", "line 1, column 25: users[0].user is not a mapping"},
      {"a context that is a list", "contexts: [{name: x, context: []}]\n",
       "line 1, column 31: contexts[0].context is not a mapping"},
      {"extensions of a cluster a number", cluster + "extensions: 5\n",
       "line 4, column 17: clusters[0].cluster.extensions is not a list"},
      {"an extension's name 5", "extensions: [{name: 5, extension: {}}]\n",
       "line 1, column 21: extensions[0].name is not a string (kubectl reads a number there)"},
      {"exec a number", user + "exec: 5\n", "line 4, column 11: users[0].user.exec is not a mapping"},
      {"exec args with a number", exec + "args: [a, 5]\n",
       "line 6, column 17: users[0].user.exec.args[1] is not a string (kubectl reads a number there)"},
      {"exec args with null", exec + "args: [a, null]\n", ""},
      {"exec env a mapping", exec + "env: {a: b}\n", "line 6, column 12: users[0].user.exec.env is not a list"},
      {"exec env value 5", exec + "env: [{name: a, value: 5}]\n",
       "line 6, column 30: users[0].user.exec.env[0].value is not a string (kubectl reads a number there)"},
      {"as-groups with a number", user + "as-groups: [5]\n",
       "line 4, column 17: users[0].user.as-groups[0] is not a string (kubectl reads a number there)"},
      {"as-user-extra of a string", user + "as-user-extra: {a: b}\n",
       "line 4, column 24: users[0].user.as-user-extra.a is not a list"},
      {"as-user-extra a list", user + "as-user-extra: [a]\n",
       "line 4, column 20: users[0].user.as-user-extra is not a mapping"},
      {"as-user-extra of numbers", user + "as-user-extra: {a: [5]}\n",
       "line 4, column 25: users[0].user.as-user-extra.a[0] is not a string (kubectl reads a number there)"},
      {"as-user-extra keys of numbers and null values", user + "as-user-extra: {5: [a], b: null}\n", ""},
      {"auth-provider config of a number", user + "auth-provider: {name: p, config: {a: 5}}\n",
       "line 4, column 42: users[0].user.auth-provider.config.a is not a string (kubectl reads a number there)"},
      {"auth-provider config a list", user + "auth-provider: {name: p, config: [a]}\n",
       "line 4, column 38: users[0].user.auth-provider.config is not a mapping"},
      {"extensions' content of any kind", "extensions: [{name: a, extension: 5}, {name: b, extension: [1]}, "
       "{name: c, extension: {kind: 5}}, {name: d}]\n", ""},
      {"fields kubectl does not know", "x: 5\ny: [yEs]\npreferences: {z: 1}\n" + user + "other: {a: 1}\n", ""},
      // Merge keys as kubectl reads them: a later key wins, the first of
      // merged mappings.
      {"the first merged mapping wins", cluster + "<<: [{server: 5}, {server: a}]\n",
       "line 4, column 19: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      {"the first merged mapping wins over a bad one", cluster + "<<: [{server: a}, {server: 5}]\n", ""},
      {"a merge after a key wins over it", cluster + "server: a\n    <<: {server: 5}\n",
       "line 5, column 18: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      {"a key after a merge wins over it", cluster + "<<: {server: 5}\n    server: a\n", ""},
      {"a merge key tagged", cluster + "!!merge <<: {server: 5}\n",
       "line 4, column 26: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      {"a quoted merge key is a key", cluster + "'<<': {server: 5}\n", ""},
      {"a merge key with the tag !", cluster + "! <<: {server: 5}\n",
       "line 4, column 20: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      {"a quoted merge key with the tag !", cluster + "! '<<': {server: 5}\n",
       "line 4, column 22: clusters[0].cluster.server is not a string (kubectl reads a number there)"},
      // The kind and the version.
      {"kind Pod", "apiVersion: v1\nkind: Pod\n",
       "line 2, column 7: kind \"Pod\" is not \"Config\", the only one kubectl loads"},
      {"apiVersion v2", "apiVersion: v2\n",
       "line 1, column 13: apiVersion \"v2\" is not \"v1\", the only one kubectl loads"},
      {"kind and apiVersion empty", "apiVersion: ''\nkind: ~\n", ""},
      {"apiVersion of binary data", "apiVersion: !!binary djE=\nkind: Config\n", ""},
      // What kubectl's YAML does not turn into JSON, wherever it stands.
      {"an infinity", "x: .inf\n", "line 1, column 4: kubectl loads no infinity or NaN"},
      {"a NaN in an extension", "extensions: [{name: e, extension: {a: .NaN}}]\n",
       "line 1, column 39: kubectl loads no infinity or NaN"},
      {"an infinity as a key", "x: {.inf: a}\n", ""},
      {"an integer tag on a word", "x: !!int abc\n", "line 1, column 4: the value tagged !!int is no integer"},
      {"an integer tag on a float", "x: !!int 1.5\n", "line 1, column 4: the value tagged !!int is no integer"},
      {"an integer tag on a decimal with a leading zero", "x: !!int 08\n",
       "line 1, column 4: the value tagged !!int is no integer"},
      {"a float tag past a double", "x: !!float 1e400\n", "line 1, column 4: the value tagged !!float is no number"},
      {"binary data with a blank", "x: !!binary 'aG k='\n",
       "line 1, column 4: the value tagged !!binary is no base64"},
      {"a boolean tag on 1", "x: !!bool 1\n", "line 1, column 4: the value tagged !!bool is no boolean"},
      {"a null tag on a word", "x: !!null yes\n", "line 1, column 4: the value tagged !!null is no null"},
      {"a float tag on a word", "x: !!float abc\n", "line 1, column 4: the value tagged !!float is no number"},
      {"a float tag on an integer", "x: !!float 5\n", ""},
      {"binary data that is not base64", "x: !!binary '!!!'\n",
       "line 1, column 4: the value tagged !!binary is no base64"},
      {"binary data over lines", "x: !!binary |\n  aGk=\n", ""},
      {"a timestamp tag on a day no month has", "x: !!timestamp 2001-02-30\n",
       "line 1, column 4: the value tagged !!timestamp is no timestamp"},
      {"a timestamp tag on a time without a zone", "x: !!timestamp 2001-12-14T21:59:43\n",
       "line 1, column 4: the value tagged !!timestamp is no timestamp"},
      {"a timestamp tag on a leap day", "x: !!timestamp 2004-2-29\n", ""},
      {"a timestamp tag on a time and zone", "x: !!timestamp 2001-12-14t21:59:43.10-05:00\n", ""},
      {"a timestamp tag on a time after a blank", "x: !!timestamp '2001-12-14 21:59:43.10'\n", ""},
      {"a null key", "x: {~: a}\n", "line 1, column 5: kubectl loads no key that is null"},
      {"a list as a key", "x: {? [a] : b}\n", "line 1, column 7: kubectl loads no key that is a list"},
      {"an alias of a mapping as a key", "a: &m {k: v}\nx: {*m : c}\n",
       "line 2, column 5: kubectl loads no key that is a mapping"},
      {"keys of numbers, booleans and empty text", "x: {1: a, true: b, '': c, 1.5: d}\n", ""},
      {"a merge of a number", "x: {<<: 5}\n", "line 1, column 9: a merge key merges a mapping or a list of mappings"},
      {"a merge of null", "x: {<<: ~}\n", "line 1, column 9: a merge key merges a mapping or a list of mappings"},
      {"a merge of a list through an alias", "x-a: &a {users: [{name: ua, user: {token: a}}]}\nx-l: &l [*a]\n<<: *l\n",
       "line 3, column 5: kubectl merges a list of mappings only where it is written, not through an alias"},
      {"a merge of an empty list through an alias in a user", user + "x: &l []\n    <<: *l\n",
       "line 5, column 9: kubectl merges a list of mappings only where it is written, not through an alias"},
      {"a merge of a list of aliases of mappings", "x: &a {token: a}\nusers: [{name: u, user: {<<: [*a]}}]\n", ""},
      // Aliases that make up nearly all kubectl decodes: past 99% of it, or
      // past 400,000 nodes a share that falls to 10% at 4,000,000.
      {"four levels of nine aliases", aliases(4, 9, 0), "line 5, column 15: " + excessive},
      {"three levels of nine aliases", aliases(3, 9, 0), ""},
      {"four levels of nine aliases after 117 other nodes", aliases(4, 9, 117), "line 6, column 50: " + excessive},
      {"four levels of nine aliases after 118 other nodes", aliases(4, 9, 118), ""},
      {"four levels of nine aliases before 200 other nodes", aliases(4, 9, 0) + "q: " + zeros(200) + "\n",
       "line 5, column 15: " + excessive},
      {"merged mappings decoded from the last, 272 other nodes", merged(272), "line 6, column 11: " + excessive},
      {"merged mappings decoded from the last, 273 other nodes", merged(273), ""},
      {"two levels of 445 aliases after 3,215 other nodes", aliases(2, 445, 3215) + room,
       "line 4, column 2230: " + excessive},
      {"two levels of 445 aliases after 3,216 other nodes", aliases(2, 445, 3216) + room, ""},
      // The merge tag on a key of no text is a key of no text to kubectl,
      // which merges nothing there.
      {"the merge tag on a user's key of no text", user + "!!merge : {token: 5}\n", ""},
      {"the merge tag on a key of no text before a field", user + "!!merge : {token: a}\n    token: 5\n",
       "line 5, column 12: users[0].user.token is not a string (kubectl reads a number there)"},
      // Entries without a name, or null, are named "" to kubectl, which
      // tells them apart by name.
      {"a cluster whose name is null", "clusters: [{name: ~, cluster: {server: \"https://a.test\"}}]\n", ""},
      {"a user without a name", "users: [{user: {token: t}}]\n", ""},
      {"a context that is null", "contexts: [~]\n", ""},
      {"a name a merge key brings", "clusters: [{<<: {name: a}, cluster: {}}, {name: b, cluster: {}}]\n", ""},
      {"two clusters without a name", "clusters: [{cluster: {}}, {name: ~, cluster: {}}]\n",
       "clusters: name \"\" given twice (first at line 1, column 12) at line 1, column 34"},
      {"a user without a name and one named \"\"", "users:\n- user: {}\n- name: ''\n  user: {}\n",
       "users: name \"\" given twice (first at line 2, column 3) at line 3, column 9"},
      {"two names a merge key brings", "contexts: [{<<: {name: a}}, {name: b}, {<<: [{name: a}, {name: c}]}]\n",
       "contexts: name \"a\" given twice (first at line 1, column 24) at line 1, column 53"},
      // The document kubectl reads no configuration in.
      {"a document that is a word", "x\n", "line 1, column 1: the document is not a mapping"},
      {"a document that is a tagged number", "\n!!int 5\n", "line 2, column 1: the document is not a mapping"},
  };
  const bool kubectl = std::filesystem::exists("/usr/bin/kubectl");
  fs::testing::TempDir dir;
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    if (c.refusal.empty()) {
      EXPECT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    } else {
      ASSERT_FALSE(config.ok()) << c.name;
      EXPECT_EQ(config.error().Message(), "decode kubeconfig: " + c.refusal) << c.name;
    }
    if (!kubectl) continue;
    std::ofstream(dir / "kc", std::ios::trunc) << c.text;
    testing::ProcessOptions o;
    o.args = {"config", "view", "--kubeconfig", dir / "kc"};
    o.env = {{"HOME", dir.path()}, {"PATH", "/usr/bin:/bin"}};
    const auto r = testing::RunProcess("/usr/bin/kubectl", o);
    EXPECT_EQ(r.exitCode == 0, c.refusal.empty()) << c.name << ": kubectl: " << r.err;
  }
  if (!kubectl) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps.sh installs it)";
}

// A cluster set in the place of a larger one leaves fewer nodes before the
// aliases after it, whose share of what kubectl decodes may then pass what
// it loads: such a change is not written. kubectl, where it is installed,
// loads the file and refuses it as the change would write it.
TEST(KubeconfigTest, AChangeThatLeavesTooManyAliasesIsNotWritten) {
  std::string zeros = "0";
  for (int i = 1; i < 110; ++i) zeros += ", 0";
  const std::string bomb = yamldoc::testing::AliasLevels(4, 9);
  const std::string before =
      "clusters:\n- name: c\n  cluster:\n    server: https://old.example\n"
      "    extensions: [{name: e, extension: [" + zeros + "]}]\n" + bomb;
  const std::string changed =
      "clusters:\n- name: c\n  cluster: {certificate-authority-data: cGVt, server: https://new.example}\n" + bomb;

  auto config = Kubeconfig::Parse(before);
  ASSERT_TRUE(config.ok()) << config.error().Message();
  config->SetCluster("c", "https://new.example", "pem");
  auto written = config->Encode();
  ASSERT_FALSE(written.ok()) << *written;
  EXPECT_EQ(written.error().Message(),
            "kubectl would refuse the kubeconfig as changed: it contains excessive aliasing");
  auto reread = Kubeconfig::Parse(changed);
  ASSERT_FALSE(reread.ok());
  EXPECT_EQ(reread.error().Message(),
            "decode kubeconfig: line 8, column 20: the document contains excessive aliasing, which kubectl refuses");

  if (!std::filesystem::exists("/usr/bin/kubectl")) {
    GTEST_SKIP() << "kubectl is not installed (scripts/install-deps.sh installs it)";
  }
  fs::testing::TempDir dir;
  for (const auto& [text, loads] : {std::pair(before, true), std::pair(changed, false)}) {
    std::ofstream(dir / "kc", std::ios::trunc) << text;
    testing::ProcessOptions o;
    o.args = {"config", "view", "--kubeconfig", dir / "kc"};
    o.env = {{"HOME", dir.path()}, {"PATH", "/usr/bin:/bin"}};
    const auto r = testing::RunProcess("/usr/bin/kubectl", o);
    EXPECT_EQ(r.exitCode == 0, loads) << text << "\nkubectl: " << r.err;
  }
}

// The lists are read as kubectl reads them, a merge key's too: an entry is
// set in the list kubectl reads, in the place of the entry of its name,
// which a merge key may bring (the list is then the file's own, after every
// merge key that brings it), and a context is there where kubectl reads it.
// kubectl, where it is installed, reads the contexts written.
TEST(KubeconfigTest, ListsAreTheOnesKubectlReads) {
  struct Case {
    const char* name;
    std::string text;
    std::string contexts;  // as kubectl lists them after the edit: by name
    std::string kept;      // a text the written file holds
  };
  const Case cases[] = {
      {"the lists of a top-level merge key",
       "x: &x {contexts: [{name: old, context: {}}, {name: ctx, context: {cluster: a}}]}\n<<: *x\n", "ctx=c old=",
       "x: &x\n  contexts:\n  - &a1\n"},
      {"a merge key after the file's own list",
       "contexts: [{name: hidden, context: {}}]\n<<: {contexts: [{name: ctx, context: {}}, {name: b, context: {}}]}\n",
       "b= ctx=c", "<<:\n  contexts:\n"},
      {"the file's own list after a merge key",
       "<<: {contexts: [{name: merged, context: {}}]}\n"
       "contexts: [{name: ctx, context: {}}, {name: own, context: {}}]\n",
       "ctx=c own=", "<<:\n  contexts:\n  - name: merged\n"},
      {"an entry whose name a merge key brings",
       "contexts: [{<<: {name: ctx}, context: {cluster: a}}, {context: {cluster: nameless}}]\n", "=nameless ctx=c",
       "- context:\n    cluster: nameless\n"},
  };
  const bool kubectl = std::filesystem::exists("/usr/bin/kubectl");
  fs::testing::TempDir dir;
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    EXPECT_TRUE(config->HasContext("ctx")) << c.name;
    config->SetContext("ctx", "c", "u");
    const std::string written = *config->Encode();
    EXPECT_NE(written.find(c.kept), std::string::npos) << c.name << "\n" << written;
    auto again = Kubeconfig::Parse(written);
    ASSERT_TRUE(again.ok()) << c.name << ": " << again.error().Message() << "\n" << written;
    if (!kubectl) continue;
    std::ofstream(dir / "kc", std::ios::trunc) << written;
    testing::ProcessOptions o;
    o.args = {"config", "view", "--kubeconfig", dir / "kc", "-o",
              "jsonpath={range .contexts[*]}{.name}={.context.cluster} {end}"};
    o.env = {{"HOME", dir.path()}, {"PATH", "/usr/bin:/bin"}};
    const auto r = testing::RunProcess("/usr/bin/kubectl", o);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": kubectl: " << r.err;
    EXPECT_EQ(r.out, c.contexts + " ") << c.name << "\n" << written;
  }
  if (!kubectl) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps.sh installs it)";
}

// Only the key that needs it is written as an explicit key: the members
// after it, of its entry and of every other, keep their "key: value" lines,
// whatever makes the key long.
// Names are told apart within each list: a cluster, a user and a context
// often share one, and so do the entries of kubectl's own files.
TEST(KubeconfigTest, OneNameInEachList) {
  auto kc = Kubeconfig::Parse(
      "clusters: [{name: a, cluster: {}}, {name: b, cluster: {}}]\ncontexts: [{name: a, context: {}}]\n"
      "users: [{name: a, user: {}}, {name: 'a ', user: {}}]\n",
      "");
  ASSERT_TRUE(kc.ok()) << kc.error().Message();
  EXPECT_TRUE(kc->HasContext("a"));
}

// A name given twice is refused at the two places the file writes it: an
// entry or a name given again through an alias at the alias, which is all
// that tells the two apart (the node has the place of its anchor).
TEST(KubeconfigTest, NamesGivenTwiceThroughAliases) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"an entry given again", "users:\n- &u {name: me, user: {}}\n- *u\n",
       "users: name \"me\" given twice (first at line 2, column 13) at line 3, column 3"},
      {"a name given again", "users:\n- {name: &n me, user: {}}\n- {user: {}, name: *n}\n",
       "users: name \"me\" given twice (first at line 2, column 10) at line 3, column 20"},
      {"an entry of another list given twice", "extensions: [&e {name: me}]\nclusters: [*e, {name: b}, *e]\n",
       "clusters: name \"me\" given twice (first at line 2, column 12) at line 2, column 27"},
      {"after aliases elsewhere", "a: &a x\nb: [*a, *a]\ncontexts: [&c {name: me}, {name: *a}, *c]\n",
       "contexts: name \"me\" given twice (first at line 3, column 22) at line 3, column 39"},
      // Two names of their own, in a list the file uses again.
      {"a list through an alias", "extensions: &l [{name: a}, {name: a}]\nclusters: *l\n",
       "clusters: name \"a\" given twice (first at line 1, column 24) at line 1, column 35"},
      {"without aliases", "contexts:\n- name: a\n- {name: \"a\"}\n",
       "contexts: name \"a\" given twice (first at line 2, column 9) at line 3, column 10"},
  };
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_FALSE(config.ok()) << c.name;
    EXPECT_EQ(config.error().Message(), "decode kubeconfig: " + c.want) << c.name;
  }
}

TEST(KubeconfigTest, OnlyTheLongKeyIsAnExplicitKey) {
  struct Case {
    const char* name;
    std::string key;  // as the file writes it
  };
  const Case cases[] = {
      {"long plain", std::string(300, 'k')},
      {"past 1024 bytes", std::string(1025, 'k')},
      {"control characters written past 1024 characters", "\"" + [] {
         std::string escapes;
         for (int i = 0; i < 250; ++i) escapes += "\\x01";
         return escapes;
       }() + "\""},
  };
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse("apiVersion: v1\nusers:\n- name: other\n  user:\n    ? " + c.key +
                                    "\n    : 1\n    token: abc\n    username: u\nkind: Config\n");
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCluster("c", "https://203.0.113.7", "pem");
    config->SetContext("ctx", "c", "u");
    config->SetCurrentContext("ctx");
    const std::string written = *config->Encode();
    EXPECT_EQ(written.find("? "), written.rfind("? ")) << c.name << ":\n" << written;
    EXPECT_NE(written.find("\n    : 1\n    token: abc\n    username: u\nkind: Config\n"), std::string::npos)
        << c.name << ":\n" << written;
    EXPECT_NE(written.find("\n- name: ctx\n  context:\n    cluster: c\n    user: u\n"), std::string::npos)
        << c.name << ":\n" << written;
    EXPECT_NE(written.find("\ncurrent-context: ctx\n"), std::string::npos) << c.name << ":\n" << written;
  }
}

// A kubeconfig whose text is no UTF-8, UTF-16 or UTF-32 is refused where the
// fault stands: read on, its bytes would be written back as they are (a
// file kubectl refuses whole) or as U+FFFD (text the file never held).
TEST(KubeconfigTest, TextThatIsNotUnicodeIsRefused) {
  const std::string head = "apiVersion: v1\nkind: Config\n";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a stray byte on a line", head + "\xff\ncurrent-context: a\n", "line 3, column 1: invalid UTF-8"},
      {"a long key of invalid UTF-8", head + "k" + std::string(300, '\xff') + ": v\n",
       "line 3, column 2: invalid UTF-8"},
      {"invalid UTF-8 in a value", head + "current-context: ctx\xff-x\n", "line 3, column 21: invalid UTF-8"},
      {"a first key in the bytes of the UTF-16BE mark after a marker", "---\n\xFE\xFF\xFF\xFF: v\n",
       "line 2, column 1: invalid UTF-8"},
      {"a first key in the bytes of the UTF-16LE mark after an anchor", "&a \xFF\xFEk: v\n",
       "line 1, column 4: invalid UTF-8"},
      {"UTF-16 with an odd last byte", yamldoc::testing::WideText(head, 2, false) + "\n",
       "line 3, column 1: invalid UTF-16"},
      {"a lone surrogate in UTF-16", yamldoc::testing::WideText(head + "x: a", 2, true) + std::string("\xDB\xFF", 2),
       "line 3, column 5: invalid UTF-16"},
      {"past U+10FFFF in UTF-32", yamldoc::testing::WideText(head + "x: ", 4, false) + std::string("\0\0\x20\0", 4),
       "line 3, column 4: invalid UTF-32"},
  };
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text, "/home/u/.kube/config");
    ASSERT_FALSE(config.ok()) << c.name << "\n" << *config->Encode();
    EXPECT_EQ(config.error().Message(), "decode kubeconfig /home/u/.kube/config: " + c.want) << c.name;
  }
}

// The escapes other writers use for U+0085 and U+00A0 read as these
// characters and are written back as escapes of them, as are the characters
// other readers would not read bare; elsewhere a backslash is text.
TEST(KubeconfigTest, NextLineAndNoBreakSpaceEscapes) {
  struct Case {
    std::string name;
    std::string value;    // as the file writes it
    std::string read;     // as read
    std::string written;  // as written back
  };
  const Case cases[] = {
      {"next line", "\"a\\Nb\"", "a\xC2\x85" "b", "\"a\\Nb\""},
      {"no-break space", "\"\\_a\\_\"", "\xC2\xA0" "a\xC2\xA0", "\"\xC2\xA0" "a\xC2\xA0\""},
      {"single-quoted", "'a\\N'", "a\\N", "'a\\N'"},
      {"plain", "a\\_", "a\\_", "a\\_"},
      // Characters readers refuse bare (DEL) or take for line breaks.
      {"DEL", "\"a\\x7Fb\"", "a\x7F" "b", "\"a\\x7Fb\""},
      {"line separator", "\"\\L\xC3\xA9\"", "\xE2\x80\xA8\xC3\xA9", "\"\\L\xC3\xA9\""},
      {"line separator single-quoted", "'a\xE2\x80\xA8\n\n  b'", "a\xE2\x80\xA8\n\nb", "\"a\\L\\n\\nb\""},
      {"paragraph separator", "\"\\P\"", "\xE2\x80\xA9", "\"\\P\""},
  };
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse("users:\n- name: other\n  user:\n    token: " + c.value + "\n");
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCluster("c", "https://203.0.113.7", "pem");
    const std::string written = *config->Encode();
    EXPECT_NE(written.find("\n    token: " + c.written + "\n"), std::string::npos) << c.name << "\n" << written;
    auto reread = Kubeconfig::Parse(written);
    ASSERT_TRUE(reread.ok()) << c.name << ": " << reread.error().Message();
    auto doc = yamldoc::LoadDocument(written);
    ASSERT_TRUE(doc.ok()) << c.name;
    EXPECT_EQ(doc->Find("users")->Items()[0].Find("user")->Find("token")->Text(), c.read) << c.name;
  }
}

// A key of the file that starts as a document marker is quoted: written
// plain at the start of a line it would end the document or start another.
TEST(KubeconfigTest, KeysThatReadAsDocumentMarkers) {
  struct Case {
    std::string name;
    std::string text;
    std::string key;      // the file's one key, as read
    std::string written;  // the start of the rewrite: the file's member
  };
  const Case cases[] = {
      {"found by fuzzing", " --- -:+--- -:", "--- -:+--- -", "'--- -:+--- -':\n"},
      {"start and a blank", "{--- x: 1}\n", "--- x", "'--- x': 1\n"},
      {"end and a tab", "{...\tx: 1}\n", "...\tx", "\"...\\tx\": 1\n"},
      {"start alone", " ---: 1\n", "---", "'---': 1\n"},
      // A key of a line break is written explicit.
      {"start and a line break", "{\"---\\N\": 1}\n", "---\xC2\x85", "? \"---\\N\"\n: 1\n"},
      // The emitter quotes whatever begins with the three characters.
      {"start and a letter", " ---x: 1\n", "---x", "'---x': 1\n"},
      {"end and a dot", " ....: 1\n", "....", "'....': 1\n"},
  };
  std::vector<std::string> written;
  for (const Case& c : cases) {
    auto config = Kubeconfig::Parse(c.text);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    config->SetCluster("c", "https://203.0.113.7", "pem");
    config->SetContext("ctx", "c", "u");
    written.push_back(*config->Encode());
    EXPECT_EQ(written.back().rfind(c.written, 0), 0u) << c.name << "\n" << written.back();
    auto reread = Kubeconfig::Parse(written.back());
    ASSERT_TRUE(reread.ok()) << c.name << ": " << reread.error().Message() << "\n" << written.back();
    EXPECT_TRUE(reread->HasContext("ctx")) << c.name;
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(written);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(reads[i].ok) << cases[i].name << ": " << reads[i].error << "\n" << written[i];
    EXPECT_TRUE(reads[i].value.contains(cases[i].key)) << cases[i].name << ": " << reads[i].value;
    EXPECT_EQ(reads[i].value["contexts"][0]["name"], "ctx") << cases[i].name;
  }
}

// A kubeconfig in UTF-16 or UTF-32 reads as its UTF-8 does, escapes
// included, and is written back in UTF-8.
TEST(KubeconfigTest, WideTextsAreWrittenBackInUTF8) {
  const std::string utf8 = "apiVersion: v1\nnote: \"a\\Nb\"\nusers:\n- name: \"other\\_user\"\n  user:\n"
                           "    token: t\xC3\xA9\n";
  std::vector<std::string> written;
  for (const auto& [unitSize, bigEndian] : {std::pair<size_t, bool>{2, false}, {2, true}, {4, false}, {4, true}}) {
    auto config = Kubeconfig::Parse(yamldoc::testing::WideText(utf8, unitSize, bigEndian));
    ASSERT_TRUE(config.ok()) << config.error().Message();
    config->SetCluster("c", "https://203.0.113.7", "pem");
    written.push_back(*config->Encode());
    EXPECT_EQ(written.back().rfind("apiVersion: v1\n", 0), 0u) << written.back();
    EXPECT_NE(written.back().find("\nnote: \"a\\Nb\"\n"), std::string::npos) << written.back();
    EXPECT_NE(written.back().find("\n- name: \"other\xC2\xA0user\"\n  user:\n    token: t\xC3\xA9\n"),
              std::string::npos)
        << written.back();
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  for (const auto& read : yamldoc::testing::ReadWithPyYAML(written)) {
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value["note"], "a\xC2\x85" "b");
    EXPECT_EQ(read.value["users"][0]["name"], "other\xC2\xA0user");
    EXPECT_EQ(read.value["users"][0]["user"]["token"], "t\xC3\xA9");
  }
}

}  // namespace
}  // namespace tarvix::mk8s
