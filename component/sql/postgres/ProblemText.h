#pragma once

// The problem text as the server's trigram index holds it and its search
// compares it: ASCII letters in lower case whatever the server's locale, and
// the two other letters whose case folding is an ASCII letter (the Kelvin sign
// and the long s) made that letter. Every other character stays as it is.
#define PG_PROBLEM_FOLDED "translate(lower(\"Problem\" COLLATE \"C\"), U&'\\212A\\017F', 'ks')"
