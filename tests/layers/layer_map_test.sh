#!/bin/bash
# Every #include "..." in a folder of the README's table of layers (under
# "## Layout": | Layer | Folder | May use |) goes to a file of that folder or
# of a folder its "May use" cell names in backticks; any other include fails,
# one line each. Usage: layer_map_test.sh ROOT, or
# layer_map_test.sh --expect FILE ROOT: the check must fail with exactly the
# lines of FILE (the check of the check, on a small tree).
set -u
export LC_ALL=C

check() {
  local root=$1
  cd "$root" || return 2
  declare -A may_use=()
  local row folder
  while IFS= read -r row; do
    IFS='|' read -r _ _ folder_cell use_cell _ <<<"$row"
    folder=$(grep -o '`[^`]*/`' <<<"$folder_cell" | head -n 1 | tr -d '`')
    [[ -n $folder ]] || continue  # the header and the line under it
    may_use[$folder]=" $(grep -o '`[^`]*/`' <<<"$use_cell" | tr -d '`' | tr '\n' ' ')"
  done < <(awk '/^## Layout/ { on = 1; next } on && /^## / { exit } on && /^\|/' README.md)
  if ((${#may_use[@]} == 0)); then
    echo "README.md: no table of layers under \"## Layout\""
    return 2
  fi

  # The table's folder that holds path, or nothing.
  owner() {
    local path=$1 best="" f
    for f in "${!may_use[@]}"; do
      [[ $path == "$f"* && ${#f} -gt ${#best} ]] && best=$f
    done
    printf '%s' "$best"
  }

  local failed=0 file line text target from to folders=()
  for folder in "${!may_use[@]}"; do
    if [[ -d $folder ]]; then
      folders+=("$folder")
    else
      echo "README.md: the table names $folder, which is no folder"
      failed=1
    fi
  done
  ((${#folders[@]} > 0)) || return 1
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    # Beside the including file first, as the compiler looks; then from the
    # top. A path through "." or ".." counts where it ends.
    [[ -e ${file%/*}/$target ]] && target=${file%/*}/$target
    [[ $target == *./* ]] && target=$(realpath -m -s --relative-to=. "$target")
    from=$(owner "$file")
    to=$(owner "$target")
    [[ -n $to && ( $to == "$from" || ${may_use[$from]} == *" $to "* ) ]] && continue
    echo "$file:$line: includes $target, which $from may not use"
    failed=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' \
             --include='*.c' "${folders[@]}" | sort -t: -k1,1 -k2,2n)
  return $failed
}

if [[ ${1-} == --expect ]]; then
  expected=$(cat "$2") || exit 2
  got=$(check "$3")
  rc=$?
  if ((rc != 1)) || [[ $got != "$expected" ]]; then
    printf 'the check ended with %d and wrote:\n%s\nexpected exit code 1 and:\n%s\n' "$rc" "$got" "$expected"
    exit 1
  fi
  exit 0
fi
check "$1"
