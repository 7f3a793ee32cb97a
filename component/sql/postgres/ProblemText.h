#pragma once

// The problem text as the server's trigram index holds it and its search
// compares it: ASCII letters in lower case whatever the server's locale, and
// the two other letters whose case folding is an ASCII letter (the Kelvin sign
// and the long s) made that letter. Every other character stays as it is.
// Two replace() calls, not one translate(): a search checks this text again in
// every ticket the index offers, and translate() looks at each character of
// the text in turn, which cost more than the rest of that check.
#define PG_PROBLEM_FOLDED                                                                          \
    "replace(replace(lower(\"Problem\" COLLATE \"C\"), U&'\\212A', 'k'), U&'\\017F', 's')"
