// PyYAML, through its C loader (libyaml's, the parser the project reads
// YAML with), as the judge of the documents the project reads and writes:
// what it reads in them, as JSON in which a scalar it types
// as anything but a string (a key too) shows as "\u0000<type>:<repr>", so
// that a "yes" read as true or a "12:30" read as 750 differs from the text
// (binary data as "\u0000bytes:<base64>").
// Tests that use it link tarvix_testing_process and nlohmann_json.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::yamldoc::testing {

inline constexpr char kPython[] = "/usr/bin/python3";

// Whether python3 with PyYAML and its C loader is installed
// (scripts/install-deps.sh installs both); tests skip without it.
inline bool HavePyYAML() {
  tarvix::testing::ProcessOptions probe;
  probe.args = {"-c", "import yaml; yaml.CSafeLoader"};
  return tarvix::testing::RunProcess(kPython, probe).exitCode == 0;
}

struct PyYAMLRead {
  bool ok = false;
  nlohmann::json value;  // the document, when ok
  std::string error;     // PyYAML's complaint otherwise
  // The 1-based places its complaint names: where the problem is, and where
  // what it was reading began ("while scanning a quoted scalar"); 0 for
  // none.
  int problemLine = 0;
  int problemColumn = 0;
  int contextLine = 0;
  int contextColumn = 0;
};

// "line 2, column 7: ", where a refusal of ours that PyYAML shares begins:
// the place of PyYAML's problem.
inline std::string ProblemPlace(const PyYAMLRead& read) {
  return "line " + std::to_string(read.problemLine) + ", column " + std::to_string(read.problemColumn) + ": ";
}

// What PyYAML reads in each document. The bytes are read as PyYAML reads a
// file: UTF-8, or UTF-16 after its byte order mark. A Python codec name in
// encoding ("utf-32", "utf-16-le") decodes them first, for the encodings
// PyYAML does not tell by itself.
inline std::vector<PyYAMLRead> ReadWithPyYAML(const std::vector<std::string>& documents,
                                              const std::string& encoding = "") {
  static constexpr char kScript[] = R"(
import base64, json, sys, yaml
def judged(v):
    if isinstance(v, dict): return {judged(k): judged(x) for k, x in v.items()}
    if isinstance(v, list): return [judged(x) for x in v]
    if isinstance(v, str): return v
    if isinstance(v, bytes): return '\0bytes:' + base64.b64encode(v).decode()
    return '\0' + type(v).__name__ + ':' + repr(v)
def place(mark):
    return [mark.line + 1, mark.column + 1] if mark is not None else [0, 0]
out = []
for text in json.load(sys.stdin):
    data = bytes.fromhex(text)
    try:
        out.append({'value': judged(yaml.load(data.decode(sys.argv[1]) if sys.argv[1] else data,
                                              Loader=yaml.CSafeLoader))})
    except Exception as e:
        out.append({'error': str(e), 'problem': place(getattr(e, 'problem_mark', None)),
                    'context': place(getattr(e, 'context_mark', None))})
print(json.dumps(out))
)";
  nlohmann::json hex = nlohmann::json::array();
  for (const std::string& document : documents) {
    std::string digits;
    for (unsigned char c : document) {
      digits += "0123456789abcdef"[c >> 4];
      digits += "0123456789abcdef"[c & 0xF];
    }
    hex.push_back(digits);
  }
  tarvix::testing::ProcessOptions run;
  run.args = {"-c", kScript, encoding};
  run.stdinData = hex.dump();
  const auto r = tarvix::testing::RunProcess(kPython, run);
  std::vector<PyYAMLRead> reads(documents.size());
  const nlohmann::json answers = nlohmann::json::parse(r.out, nullptr, false);
  for (size_t i = 0; i < reads.size(); ++i) {
    if (!answers.is_array() || i >= answers.size()) {
      reads[i].error = "python3 failed: " + r.err;
    } else if (answers[i].contains("value")) {
      reads[i] = {true, answers[i]["value"], ""};
    } else {
      reads[i].error = answers[i]["error"].get<std::string>();
      reads[i].problemLine = answers[i]["problem"][0].get<int>();
      reads[i].problemColumn = answers[i]["problem"][1].get<int>();
      reads[i].contextLine = answers[i]["context"][0].get<int>();
      reads[i].contextColumn = answers[i]["context"][1].get<int>();
    }
  }
  return reads;
}

}  // namespace tarvix::yamldoc::testing
