#!/usr/bin/env python3
"""Measure the guesser on a tagged word list with held-out lemmas.

    python3 bench/guess_eval.py --vorla build/release/tools/vorla \\
        --library build/release/src/libvorla.so.0 pol.tsv [hbs.tsv ...]

For each list (form TAB lemma TAB tags, e.g. from bench/apertium_list.py):
  1. Hold out 10 % of the lemmas (seeded shuffle of the sorted lemma list):
     all their lines leave the training list.
  2. Build a guesser from the rest (`vorla build --guesser`), and for size a
     plain dictionary from the whole list.
  3. Guess every held-out form that the training list does not hold as a
     form (a form it holds would be found, never guessed), 10 guesses each.
  4. Report: share of those forms with at least one guess; top-1 lemma
     accuracy (the first guess's lemma is one of the form's lemmas); share of
     forms with a right lemma + tags among their first ten guesses; and
     share of held-out analyses (form, lemma, tags) among their form's first
     ten guesses (at most the share that ten guesses can hold: a Polish
     adjective form has up to 13 analyses). The same for the baseline: the most frequent rule (letters cut
     and added at the end) at the longest ending seen in training, ranked by
     count, no case classes, no front letters, no backing off.
  5. Capitalised common words: the held-out forms written in lower case,
     guessed once as they are and once with a capital first letter (as at a
     sentence start); the share whose first guess has a right lemma, for
     each spelling. Forms whose capitalised spelling is a training form
     (a name such as "Brzegiem" beside the held-out "brzegiem") are left
     out: a lookup would find them, never guess. And the held-out
     capitalised forms (names): top-1 lemma and right lemma in the first ten.
"""
import argparse
import collections
import ctypes
import os
import random
import subprocess
import sys
import tempfile
import time


class Record(ctypes.Structure):
    _fields_ = [("form", ctypes.c_char_p), ("lemma", ctypes.c_char_p), ("tags", ctypes.c_char_p),
                ("label", ctypes.c_char_p), ("prefix", ctypes.c_char_p), ("stem", ctypes.c_char_p),
                ("how", ctypes.c_int), ("score", ctypes.c_double)]


def load_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) == 3 and cols[0] and cols[0][0] not in "!^":
                rows.append(cols)
    return rows


def split_rows(rows, seed):
    lemmas = sorted({r[1] for r in rows})
    random.Random(seed).shuffle(lemmas)
    held = set(lemmas[: len(lemmas) // 10])
    train = [r for r in rows if r[1] not in held]
    train_forms = {r[0] for r in train}
    test = collections.defaultdict(set)
    for form, lemma, tags in rows:
        if lemma in held and form not in train_forms:
            test[form].add((lemma, tags))
    return train, test


def baseline_model(train, longest):
    table = collections.defaultdict(collections.Counter)
    for form, lemma, tags in train:
        common = 0
        while common < min(len(form), len(lemma)) and form[common] == lemma[common]:
            common += 1
        rule = (len(form) - common, lemma[common:])
        rev = form.lower()[::-1]
        for k in range(0, min(longest, len(form)) + 1):
            table[rev[:k]][(rule, tags)] += 1
    return table


def baseline_guess(table, word, longest, n=10):
    rev = word.lower()[::-1]
    for k in range(min(longest, len(word)), -1, -1):
        entry = table.get(rev[:k])
        if not entry:
            continue
        ranked = [(c, r, t) for (r, t), c in entry.items() if r[0] <= len(word)]
        if ranked:
            ranked.sort(key=lambda x: -x[0])
            return [(word[: len(word) - r[0]] + r[1], t) for c, r, t in ranked[:n]]
    return []


def score(guesses_of, test):
    guessed = top1 = found = analyses = form_found = 0
    for form, answers in test.items():
        guesses = guesses_of(form)
        analyses += len(answers)
        if guesses:
            guessed += 1
            if guesses[0][0] in {lemma for lemma, _ in answers}:
                top1 += 1
        hits = len(answers & set(guesses[:10]))
        found += hits
        form_found += hits > 0
    n = len(test)
    return {"forms": n, "guessed": guessed / n, "top1_lemma": top1 / n,
            "form_in_first_ten": form_found / n, "in_first_ten": found / analyses,
            "ceiling": sum(min(len(a), 10) for a in test.values()) / analyses}


def capitalised_score(guesses_of, test, train_forms):
    lower = capital = n = 0
    names = name_top1 = name_ten = 0
    for form, answers in test.items():
        if form[0].isupper():
            lemmas = {lemma for lemma, _ in answers}
            guesses = guesses_of(form)
            names += 1
            name_top1 += bool(guesses) and guesses[0][0] in lemmas
            name_ten += any(lemma in lemmas for lemma, _ in guesses[:10])
        if not form[0].islower() or form[0].upper() + form[1:] in train_forms:
            continue
        lemmas = {lemma for lemma, _ in answers}
        n += 1
        plain = guesses_of(form)
        lower += bool(plain) and plain[0][0] in lemmas
        capitalised = guesses_of(form[0].upper() + form[1:])
        capital += bool(capitalised) and capitalised[0][0] in lemmas
    return {"forms": n, "lower_top1": lower / max(n, 1), "capital_top1": capital / max(n, 1),
            "names": names, "name_top1": name_top1 / max(names, 1), "name_ten": name_ten / max(names, 1)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vorla", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--ending", type=int, default=None, help="longest ending (default: the tool's)")
    ap.add_argument("--build-args", default="", help="more options for vorla build --guesser")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sample", type=int, default=0, help="evaluate this many held-out forms (0: all)")
    ap.add_argument("lists", nargs="+")
    args = ap.parse_args()

    lib = ctypes.CDLL(args.library)
    lib.fsa_new.restype = ctypes.c_void_p
    lib.fsa_new.argtypes = [ctypes.c_char_p]
    lib.fsa_state.argtypes = [ctypes.c_void_p]
    lib.fsa_delete.argtypes = [ctypes.c_void_p]
    lib.fsa_guess_buffer_size.restype = ctypes.c_size_t
    lib.fsa_guess_buffer_size.argtypes = [ctypes.c_int]
    lib.fsa_guess.restype = ctypes.c_int
    lib.fsa_guess.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p,
                              ctypes.c_size_t, ctypes.POINTER(ctypes.POINTER(Record)),
                              ctypes.POINTER(ctypes.c_int)]
    size = lib.fsa_guess_buffer_size(10)
    buffer = ctypes.create_string_buffer(size)
    records = ctypes.POINTER(Record)()

    for path in args.lists:
        name = os.path.basename(path).split(".")[0]
        rows = load_rows(path)
        train, test = split_rows(rows, args.seed)
        if args.sample and args.sample < len(test):
            keep = random.Random(args.seed + 1).sample(sorted(test), args.sample)
            test = {f: test[f] for f in keep}
        with tempfile.TemporaryDirectory() as tmp:
            train_path = os.path.join(tmp, "train.tsv")
            with open(train_path, "w", encoding="utf-8") as f:
                f.writelines("\t".join(r) + "\n" for r in train)
            whole_path = os.path.join(tmp, "whole.tsv")
            with open(whole_path, "w", encoding="utf-8") as f:
                f.writelines("\t".join(r) + "\n" for r in rows)
            guesser_path = os.path.join(tmp, "guess.dict")
            cmd = [args.vorla, "build", "--guesser", "-o", guesser_path, train_path]
            if args.ending is not None:
                cmd[3:3] = ["--ending", str(args.ending)]
            cmd[3:3] = args.build_args.split()
            built = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()
            dict_path = os.path.join(tmp, "whole.dict")
            subprocess.run([args.vorla, "build", "-o", dict_path, whole_path], check=True, capture_output=True)
            guesser_bytes = os.path.getsize(guesser_path)
            dict_bytes = os.path.getsize(dict_path)
            g = lib.fsa_new(guesser_path.encode())
            if lib.fsa_state(g) != 0:
                sys.exit("cannot load the guesser")

            def ours(form):
                n = lib.fsa_guess(g, form.encode("utf-8"), 10, buffer, size, ctypes.byref(records), None)
                return [(records[i].lemma.decode("utf-8"), records[i].tags.decode("utf-8")) for i in range(n)]

            t0 = time.perf_counter()
            mine = score(ours, test)
            mine["seconds"] = time.perf_counter() - t0
            capitals = capitalised_score(ours, test, {r[0] for r in train})
            lib.fsa_delete(g)
        longest = args.ending if args.ending is not None else 9
        table = baseline_model(train, longest)
        base = score(lambda form: baseline_guess(table, form, longest), test)
        print(f"{name}: {len(rows)} analyses, {len({r[1] for r in rows})} lemmas; "
              f"held out {len(test)} forms")
        print(f"  guesser: {built}")
        print(f"  sizes: guesser {guesser_bytes} bytes, dictionary of the whole list {dict_bytes} bytes")
        for label, figures in (("guesser", mine), ("baseline", base)):
            print(f"  {label:8}  guessed {figures['guessed']:.4f}  top-1 lemma {figures['top1_lemma']:.4f}"
                  f"  lemma+tags in first ten: forms {figures['form_in_first_ten']:.4f},"
                  f" analyses {figures['in_first_ten']:.4f} (at most {figures['ceiling']:.4f})")
        print(f"  capitalised common words ({capitals['forms']} held-out lower-case forms): top-1 lemma"
              f" {capitals['lower_top1']:.4f} as written, {capitals['capital_top1']:.4f} capitalised")
        print(f"  names ({capitals['names']} held-out capitalised forms): top-1 lemma {capitals['name_top1']:.4f},"
              f" right lemma in first ten {capitals['name_ten']:.4f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
