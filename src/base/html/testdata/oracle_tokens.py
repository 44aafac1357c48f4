"""Tokenizes each string of a JSON list with html5lib's tokenizer and prints,
per input, the list of [kind, name] pairs: consecutive character tokens are
one "text", parse errors are left out. The bare tokenizer has no tree
builder, so it is switched into the text states after the start tags whose
content the tree builder would read as text."""
import json
import sys

from html5lib._tokenizer import HTMLTokenizer
from html5lib.constants import tokenTypes

RCDATA = {"title", "textarea"}
RAWTEXT = {"style", "xmp", "iframe", "noembed", "noframes"}


def tokens(text):
    tokenizer = HTMLTokenizer(text)
    out = []
    for tok in tokenizer:
        kind = tok["type"]
        if kind == tokenTypes["ParseError"]:
            continue
        if kind in (tokenTypes["Characters"], tokenTypes["SpaceCharacters"]):
            if not out or out[-1][0] != "text":
                out.append(["text", ""])
        elif kind in (tokenTypes["StartTag"], tokenTypes["EmptyTag"]):
            name = tok["name"]
            out.append(["self-closing" if tok.get("selfClosing") else "start", name])
            if name in RCDATA:
                tokenizer.state = tokenizer.rcdataState
            elif name in RAWTEXT:
                tokenizer.state = tokenizer.rawtextState
            elif name == "script":
                tokenizer.state = tokenizer.scriptDataState
            elif name == "plaintext":
                tokenizer.state = tokenizer.plaintextState
        elif kind == tokenTypes["EndTag"]:
            out.append(["end", tok["name"]])
        elif kind == tokenTypes["Comment"]:
            out.append(["comment", ""])
        elif kind == tokenTypes["Doctype"]:
            out.append(["doctype", tok["name"] or ""])
    return out


with open(sys.argv[1], encoding="utf-8") as f:
    inputs = json.load(f)
json.dump([tokens(text) for text in inputs], sys.stdout)
