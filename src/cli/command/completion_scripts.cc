// The shell scripts that `completion <shell>` prints. Each one asks the
// program itself for the candidates ("<prog> __complete <words...> <word>")
// and then honours the directive on the last line of the answer, so all
// completion logic stays in one place: the program.
#include <string>

#include "cli/command/command.h"

namespace tarvix::command {
namespace {

// Holds one template per shell, with marks such as @PROG@ in place of names; render() fills them
// in for the root command and a Gen method writes the result. The scripts share one course: gather
// the words up to the cursor, run the program, check that its last line is ":" and a number, take
// that line off and act on the bits. Bit 1 gives up, 8 and 16 list files or directories, 2 drops
// the blank after a candidate and 4 forbids file names. A change to these bits must be made in
// each template.
constexpr const char* kBashScript = R"SCRIPT(# bash completion for @PROG@
# Needs bash 4.1 or later. Load it with: source <(@PROG@ completion bash)

# Sets words and cword from COMP_WORDS, joining again what bash split at "="
# or ":" (COMP_WORDBREAKS) where no blank stood between, so that "--flag=va"
# reaches the program as one word.
__@FN@_words() {
    words=() cword=-1
    local line=${COMP_LINE:0:COMP_POINT} i w lead
    for ((i = 0; i <= COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ -z $w ]]; then lead=$line; else lead=${line%%"$w"*}; fi
        if ((cword >= 0)) && [[ -n ${COMP_LINE-} && -z $lead ]] &&
            [[ $w == [=:]* || ${words[cword]} == *[=:] ]]; then
            words[cword]+=$w
        else
            words[++cword]=$w
        fi
        line=${line#"$lead$w"}
    done
}

__@FN@_complete() {
    COMPREPLY=()
    local words cword
    __@FN@_words
    local cur=${words[cword]} out
    out=$("${words[0]}" @REQ@ "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return 0

    local -a lines
    mapfile -t lines <<<"$out"
    local last=${lines[${#lines[@]}-1]}
    [[ $last =~ ^:([0-9]+)$ ]] || return 0
    local directive=${BASH_REMATCH[1]}
    unset 'lines[${#lines[@]}-1]'

    ((directive & 1)) && return 0                 # error: the shell's default
    ((directive & 2)) && compopt -o nospace
    ((directive & 4)) && compopt +o default       # no file names
    ((directive & 32)) && compopt -o nosort 2>/dev/null

    local ext
    if ((directive & 8)); then                    # files with these extensions
        compopt -o filenames
        for ext in "${lines[@]}"; do
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -X "!*.$ext" -- "$cur")
        done
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
        return 0
    fi
    if ((directive & 16)); then                   # directories (below the one given)
        compopt -o filenames
        if ((${#lines[@]} == 1)) && [[ -n ${lines[0]} ]]; then
            mapfile -t COMPREPLY < <(cd -- "${lines[0]}" 2>/dev/null && compgen -d -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        fi
        return 0
    fi

    # Candidates are "value" or "value<TAB>description". Only those that
    # begin with the word count: the program may offer every value it has,
    # and bash inserts nothing when they share no beginning.
    local typed=$cur
    [[ $cur == -*=* ]] && typed=${cur#*=}
    local -a values=() descs=()
    local line max=0
    for line in "${lines[@]}"; do
        [[ -z $line ]] && continue
        [[ ${line%%$'\t'*} == "$typed"* ]] || continue
        values+=("${line%%$'\t'*}")
        if [[ $line == *$'\t'* ]]; then descs+=("${line#*$'\t'}"); else descs+=(""); fi
        line=${line%%$'\t'*}
        ((${#line} > max)) && max=${#line}
    done
    local i width=${COLUMNS:-80}
    for i in "${!values[@]}"; do
        line=${values[i]}
        # Descriptions only when there is a list to show: a single
        # candidate is inserted as it is.
        if ((${#values[@]} > 1)) && [[ -n ${descs[i]} ]]; then
            printf -v line '%-*s  (%s)' "$max" "${values[i]}" "${descs[i]}"
            ((${#line} > width)) && line="${line:0:width-4}...)"
        fi
        COMPREPLY+=("$line")
    done

    # Bash replaces only the part after the last word break it saw: after
    # the last ":" of the value, else after the "=" when "=" is no break.
    if [[ $typed == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local colonPrefix=${typed%"${typed##*:}"}
        COMPREPLY=("${COMPREPLY[@]#"$colonPrefix"}")
    elif [[ $cur == -*=* && $COMP_WORDBREAKS != *=* ]]; then
        COMPREPLY=("${COMPREPLY[@]/#/"${cur%%=*}="}")
    fi
    return 0
}

complete -o default -F __@FN@_complete @QPROG@
)SCRIPT";

// A value's own colons are escaped because _describe splits at the first plain colon: "zone:a1"
// with the description "First zone" becomes "zone\:a1:First zone". compset takes the part up to
// "=" out of the word being matched, so bare values match after "--flag=". The test of funcstack
// tells two ways of loading apart: as an autoloaded function the script completes at once, while
// sourced it registers itself with compdef. The SCRIPT delimiter is needed because the _files
// pattern holds )" itself.
constexpr const char* kZshScript = R"SCRIPT(#compdef @PROG@
# zsh completion for @PROG@. Load it with: source <(@PROG@ completion zsh)

_@PROG@() {
  local cur=${words[CURRENT]} out directive line value desc
  local -a lines comps order opts
  out=$(${words[1]} @REQ@ "${(@)words[2,CURRENT-1]}" "$cur" 2>/dev/null) || return 1
  lines=("${(@f)out}")
  [[ ${lines[-1]} == :<-> ]] || return 1
  directive=${lines[-1]#:}
  lines=("${(@)lines[1,-2]}")

  (( directive & 1 )) && return 1
  if (( directive & 8 )); then
    _files -g "*.(${(j:|:)lines})"
    return
  fi
  if (( directive & 16 )); then
    if (( ${#lines} == 1 )) && [[ -n ${lines[1]} ]]; then
      _files -/ -W "${lines[1]}"
    else
      _files -/
    fi
    return
  fi

  # "--flag=va": the candidates are values; complete after the "=".
  [[ $cur == -*=* ]] && compset -P '*='
  for line in $lines; do
    value=${line%%$'\t'*}
    desc=
    [[ $line == *$'\t'* ]] && desc=${line#*$'\t'}
    comps+=("${value//:/\\:}${desc:+:$desc}")
  done
  if (( ${#comps} )); then
    (( directive & 2 )) && opts+=(-S '')
    (( directive & 32 )) && order=(-V)
    _describe "${order[@]}" 'completions' comps "${opts[@]}"
  elif (( ! (directive & 4) )); then
    _files
  fi
}

if [[ ${funcstack[1]} == _@PROG@ ]]; then
  _@PROG@ "$@"
else
  compdef _@PROG@ @QPROG@
fi
)SCRIPT";

// fish runs the -n condition first, so __@FN@_prepare leaves the candidates in a global, which the
// single-quoted -a argument reads only afterwards. The global is emptied on entry, or candidates
// of the last completion would linger. Success makes the rule with -f apply, and failure leaves
// fish to its file names. The bit test divides and takes the remainder: for 6, floor(6/2) % 2 is 1
// and floor(6/8) % 2 is 0. Earlier rules are erased so that loading the script twice does not add
// a second one.
constexpr const char* kFishScript = R"SCRIPT(# fish completion for @PROG@. Load it with: @PROG@ completion fish | source

# True when directive (a number) has the bit set.
function __@FN@_bit
    test (math "floor($argv[1] / $argv[2]) % 2") -eq 1
end

# Asks the program and leaves the candidates in __@FN@_comps. Fails (so that
# fish offers file names) when the program allows files and offers nothing.
function __@FN@_prepare
    set -g __@FN@_comps
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l out ($words[1] @REQ@ $words[2..-1] "$cur" 2>/dev/null)
    string match -qr '^:[0-9]+$' -- "$out[-1]"; or return 1
    set -l directive (string sub -s 2 -- $out[-1])
    set -e out[-1]

    __@FN@_bit $directive 1; and return 1
    if __@FN@_bit $directive 8
        set -l pattern '\.('(string join '|' -- $out)')$'
        for f in $cur*
            if test -d $f
                set -a __@FN@_comps $f/
            else if string match -qr -- $pattern $f
                set -a __@FN@_comps $f
            end
        end
        return 0
    end
    if __@FN@_bit $directive 16
        if test (count $out) -eq 1; and test -n "$out[1]"
            set -g __@FN@_comps (__fish_complete_directories $out[1]/$cur)
        else
            set -g __@FN@_comps (__fish_complete_directories $cur)
        end
        return 0
    end

    # "--flag=va": fish replaces the whole word, so put the flag back.
    set -l prefix ''
    string match -q -- '-*=*' $cur; and set prefix (string replace -r '=.*' '=' -- $cur)
    for line in $out
        test -n "$line"; and set -a __@FN@_comps $prefix$line
    end
    if test (count $__@FN@_comps) -eq 1; and __@FN@_bit $directive 2
        # fish adds a blank after a lone candidate unless it ends in one of
        # @=/:., ; a second, longer candidate keeps it from completing fully.
        set -l value (string split -m 1 \t -- $__@FN@_comps[1])[1]
        string match -qr '[@=/:.,]$' -- $value; or set -g __@FN@_comps $value $value.
    end
    test (count $__@FN@_comps) -gt 0; and return 0
    __@FN@_bit $directive 4
end

complete -c @QPROG@ -e
complete -c @QPROG@ -n __@FN@_prepare -f -a '$__@FN@_comps'
)SCRIPT";

// The @(...) around the program's output keeps it an array: a lone line ":4" would otherwise be a
// string, whose [-1] is the character "4". The Count checks guard the ranges, because 1..0 counts
// down in PowerShell and would pick elements nobody wants. For "prog get --na", $before ends up as
// just get, and --na goes in $word. A lone result gets its blank from the script unless bit 2 is
// set, and only after quoting, so that the blank stays outside the quotes.
constexpr const char* kPowerShellScript = R"SCRIPT(# powershell completion for @PROG@. Load it with:
#   @PROG@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -Native -CommandName @QPROG@ -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    # The words before the cursor; the word being completed goes on its own.
    $words = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $CursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $before = @()
    if ($words.Count -gt 1) { $before = @($words[1..($words.Count - 1)]) }
    if ($WordToComplete -ne '' -and $before.Count -gt 0) {
        if ($before.Count -gt 1) { $before = @($before[0..($before.Count - 2)]) } else { $before = @() }
    }
    $word = $WordToComplete
    # Before 7.3 an empty argument never reaches a native program.
    if ($word -eq '' -and $PSVersionTable.PSVersion -lt [version]'7.3') { $word = '""' }

    $out = @(& $words[0] @REQ@ @before $word 2>$null)
    if ($out.Count -eq 0 -or $out[-1] -notmatch '^:(\d+)$') { return }
    $directive = [int]$Matches[1]
    $lines = @()
    if ($out.Count -gt 1) { $lines = @($out[0..($out.Count - 2)]) }

    if ($directive -band 1) { return }
    if ($directive -band 8) {
        Get-ChildItem -Path "$WordToComplete*" -ErrorAction SilentlyContinue |
            Where-Object { $_.PSIsContainer -or $lines -contains $_.Extension.TrimStart('.') } |
            ForEach-Object {
                $path = Resolve-Path -Relative -LiteralPath $_.FullName
                [System.Management.Automation.CompletionResult]::new($path, $_.Name, 'ProviderItem', $_.Name)
            }
        return
    }
    if ($directive -band 16) {
        $base = "$WordToComplete*"
        if ($lines.Count -eq 1 -and $lines[0] -ne '') { $base = Join-Path $lines[0] $base }
        Get-ChildItem -Path $base -Directory -ErrorAction SilentlyContinue |
            ForEach-Object {
                $path = Resolve-Path -Relative -LiteralPath $_.FullName
                [System.Management.Automation.CompletionResult]::new($path, $_.Name, 'ProviderContainer', $_.Name)
            }
        return
    }

    # "--flag=va": the candidates are values; put the flag back in front.
    $prefix = ''
    if ($WordToComplete -match '^(-[^=]*=)') { $prefix = $Matches[1] }
    # Only values that begin with the word: the program may offer them all.
    $typed = $WordToComplete.Substring($prefix.Length)
    $results = @(foreach ($line in $lines) {
        if ($line -eq '') { continue }
        $value, $desc = $line -split "`t", 2
        if (-not $value.StartsWith($typed, [System.StringComparison]::Ordinal)) { continue }
        if (-not $desc) { $desc = $value }
        $text = $prefix + $value
        if ($text -match '[\s''"`$&|;,(){}@#<>]') { $text = "'" + ($text -replace "'", "''") + "'" }
        [System.Management.Automation.CompletionResult]::new($text, $value, 'ParameterValue', $desc)
    })
    if ($results.Count -eq 0) {
        # An empty answer keeps PowerShell from offering file names.
        if ($directive -band 4) { '' }
        return
    }
    if ($results.Count -eq 1 -and -not ($directive -band 2)) {
        $r = $results[0]
        $results = @([System.Management.Automation.CompletionResult]::new(
            $r.CompletionText + ' ', $r.ListItemText, $r.ResultType, $r.ToolTip))
    }
    $results
}
)SCRIPT";

// Works from left to right on its own copy of s. from must not be empty: an empty string is found
// at every position, so the loop would not end.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Steps over the inserted text, so a replacement that contains from is not replaced again.
    pos += to.size();
  }
  return s;
}

// Makes a name usable inside bash and fish function names: "my-prog" becomes "my_prog". Different
// names can give the same result, as "my-prog" and "my_prog" do.
std::string identifier(std::string_view name) {
  std::string out;
  for (char c : name) {
    // The ranges are spelled out so that the locale plays no part, and bytes outside ASCII, which
    // may be negative as char, simply become "_".
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    out += ok ? c : '_';
  }
  return out;
}

// The program name as one shell word in single quotes.
std::string singleQuoted(std::string_view s, std::string_view quoteEscape) {
  // The caller passes the shell's own way to write a quote inside quotes: for "it's", '\'' gives
  // 'it'\''s', \' gives 'it\'s' and '' gives 'it''s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += quoteEscape;
    else out += c;
  }
  return out + "'";
}

// The name goes in three forms: quoted where the shell reads it as an argument, plain in comments
// and the zsh function name, and as an identifier in bash and fish function names.
std::string render(const char* script, const std::string& prog, bool includeDesc, std::string_view quoteEscape) {
  std::string s = script;
  s = replaceAll(std::move(s), "@QPROG@", singleQuoted(prog, quoteEscape));
  s = replaceAll(std::move(s), "@PROG@", prog);
  s = replaceAll(std::move(s), "@FN@", identifier(prog));
  // Descriptions are chosen here, when the script is made: it carries just one request word, and
  // its parsing accepts lines with or without a description.
  return replaceAll(std::move(s), "@REQ@", includeDesc ? kShellCompRequestCmd : kShellCompNoDescRequestCmd);
}

}  // namespace

// Names the root command, whichever command this is called on, and passes on the writer's error.
// In the script, __@FN@_words undoes bash's splitting: "prog get --output=y" arrives as five words
// with COMP_CWORD 4, and since no blank precedes "=" or "y", both are joined to word 2, giving
// "--output=y". Answers are cut the other way: for the typed "zone:a", "zone:a1" is returned as
// "a1".
Error Command::GenBashCompletion(io::Writer& out, bool includeDesc) {
  return out.Write(render(kBashScript, Root()->Name(), includeDesc, "'\\''"));
}

// As in bash, '\'' closes the quotes, adds an escaped quote and opens them again.
Error Command::GenZshCompletion(io::Writer& out, bool includeDesc) {
  return out.Write(render(kZshScript, Root()->Name(), includeDesc, "'\\''"));
}

// In fish a backslash escapes a quote even inside single quotes, so they need not be closed.
Error Command::GenFishCompletion(io::Writer& out, bool includeDesc) {
  return out.Write(render(kFishScript, Root()->Name(), includeDesc, "\\'"));
}

// PowerShell reads a doubled quote inside single quotes as one; a backslash means nothing there.
Error Command::GenPowerShellCompletion(io::Writer& out, bool includeDesc) {
  return out.Write(render(kPowerShellScript, Root()->Name(), includeDesc, "''"));
}

}  // namespace tarvix::command
