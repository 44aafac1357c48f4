// The kubeconfig as kubectl loads it: its YAML turned into JSON, typed as
// kubectl's own YAML reader types each scalar (YAML 1.1's words and
// numbers), and the JSON decoded into the kubeconfig's fields. A file
// kubectl cannot load is refused before anything writes it, at the place
// of the node kubectl stumbles on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/yaml/node.h"

namespace tarvix::mk8s {

// Refuses, as "line 3, column 14: preferences.colors is not a boolean
// (kubectl reads a string there)", what kubectl's loader refuses in a
// document whose top level is a mapping:
// - anywhere: a tagged scalar that is not what its tag says ("!!int abc"),
//   an infinity or NaN, a key that is null, a list or a mapping, a merge
//   key that merges anything but a mapping or a list of mappings, or a list
//   through an alias ("<<: *list");
// - aliases that make up too much of the document (ExcessiveAliasingAt);
// - in the fields of the kubeconfig's schema (clusters, users with their
//   exec and auth-provider, contexts, preferences, extensions and the
//   top level's): a value of another type than the field's (a number, a
//   boolean, a string, a list or a mapping), base64 data that does not
//   decode, a kind other than Config, an apiVersion other than v1.
// Null is every field's zero value. Fields kubectl does not know, and
// extensions' content, take any value. Merge keys are read as kubectl
// reads them: a later key wins over an earlier one, the first of a list of
// merged mappings over the others.
Error CheckAsKubectlLoads(const yamldoc::Node& root);

// Whether kubectl takes key for a merge key: "<<" plain, or under the tag
// !!merge or the non-specific "!", quoted or not. A key of another text
// tagged !!merge is a key of its text to kubectl.
bool IsKubectlMergeKey(const yamldoc::Node& key);

// Where kubectl refuses root as a document that "contains excessive
// aliasing": past 1,000 nodes decoded, at the first alias (or node) where
// those decoded through aliases make up more than 99% of all, or from
// 400,000 nodes on more than a share that falls evenly to 10% at 4,000,000
// (each alias counted as a node, and each node of what it stands for,
// merged mappings of a list from the last); none where kubectl loads it. A
// node root reaches again is an alias of its first place, as the writer
// writes it: a document a program changed is judged as it will be written.
std::optional<yamldoc::Place> ExcessiveAliasingAt(const yamldoc::Node& root);

// The value kubectl reads under key in map, a mapping of a document
// CheckAsKubectlLoads takes: the member's own, or what a merge key brings
// (a later entry wins over an earlier one, the first of a list of merged
// mappings over the others); none where it reads none.
std::optional<yamldoc::Node> KubectlMember(const yamldoc::Node& map, std::string_view key);

}  // namespace tarvix::mk8s
