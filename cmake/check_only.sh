#!/bin/sh
# Compiler launcher for programs that only have to compile: the compiler checks the
# source whole (parsing, types, templates) but makes no code, and the build gets an empty
# object in its place, which nothing links.
object=
previous=
for argument in "$@"; do
    [ "$previous" = -o ] && object=$argument
    previous=$argument
done
"$@" -fsyntax-only && : >"$object"
