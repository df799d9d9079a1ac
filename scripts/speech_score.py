#!/usr/bin/env python3
"""How well the clock's speech is understood: every phrase the firmware says
(the times, the dates, alarm 1 and 2 on and off, the chime and announce
settings), scored by pocketsphinx restricted to a grammar of the clock's
phrases, or with --loop to a free loop over the speech ROM's words (each
word as likely anywhere), where the grammar hides nothing.

    scripts/speech_score.py [--rom firmware/cm72010.u3] [--words firmware/words.txt]
                            [--path chip|firmware] [--loop] [--source VOICE]
                            [--every N] [--dates ordinal|cardinal]

--path chip (the default) plays each phrase's words through the project's
speech chip model at 8000 Hz, joined with the firmware's gaps. --path
firmware scores what the user hears: the open firmware says each phrase in
the headless runner (quillrun, the ROMs of build/native/roms with --rom as
the speech ROM, so that a trial ROM is scored without rebuilding; the
phrase's words as it printed them), the 48000 Hz output through the output
stage at the default settings, scored as written and again cut to 8000 Hz.

Every wrong word counts: word accuracy is 1 - (words substituted, deleted
and inserted) / words, and the same for the content words (all but "it
is" and "the date is"), where every inserted word counts too. Prints those,
phrase accuracy, the most misheard and the most inserted words, the
ordinals heard as their cardinals, and the gaps between words for the
speech ROM, and with --source the accuracy of
that voice's own audio of the phrases (8000 Hz, no chip), so a voice can
be judged before it is encoded.
VOICE is one of
    espeak-ng:VOICE:SPEED     e.g. espeak-ng:en-us+klatt2:200
    flite:VOICE               e.g. flite:slt
    festival:VOICE            e.g. festival:cmu_us_slt_arctic_hts
--lengths SOUNDS compares each word's length through the chip with its
source sound (kept by SOUNDS=folder scripts/build-speech-rom.sh).
--only WORD,WORD scores only the phrases that have one of the words (quicker,
for trying a word's voice).
--shift-ms MS cuts the firmware's phrases MS later (the figures move with
where the recognizer's 10 ms frames fall: score 0, 2.5, 5 and 7.5).
--every N scores every N-th phrase only (quicker, for trying voices; take N
prime to 60, such as 7, so that every minute word is in the sample).
Not a test: a measurement for the developer. Needs the native build
(scripts/build.sh), sox and the packages pocketsphinx and pocketsphinx-en-us.
"""
import argparse
import array
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODEL = "/usr/share/pocketsphinx/model/en-us/en-us"
UNITS = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
TEENS = ["ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
         "seventeen", "eighteen", "nineteen"]
TENS = {2: "twenty", 3: "thirty", 4: "forty", 5: "fifty"}
MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august",
          "september", "october", "november", "december"]
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
ORDINAL_UNITS = ["first", "second", "third", "fourth", "fifth", "sixth", "seventh",
                 "eighth", "ninth"]
ORDINAL_TEENS = ["tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth",
                 "sixteenth", "seventeenth", "eighteenth", "nineteenth"]
ORDINAL_TENS = {2: "twentieth", 3: "thirtieth"}
# The words that only lead a phrase in ("it is", "the date is"): every other
# word of the clock's carries what it says.
CARRIER = {"it", "is", "the", "date"}
# What the recognizer calls a word of the clock's, where the words file's
# text is not one dictionary word.
RECOGNIZER_WORD = {"A M": "a.m.", "P M": "p.m."}


def cardinal(n):
    if n < 10:
        return [UNITS[n - 1]]
    if n < 20:
        return [TEENS[n - 10]]
    return [TENS[n // 10]] + ([UNITS[n % 10 - 1]] if n % 10 else [])


def ordinal(n):
    if n < 10:
        return [ORDINAL_UNITS[n - 1]]
    if n < 20:
        return [ORDINAL_TEENS[n - 10]]
    if n % 10 == 0:
        return [ORDINAL_TENS[n // 10]]
    return [TENS[n // 10], ORDINAL_UNITS[n % 10 - 1]]


def minutes(m):
    if m == 0:
        return ["o'clock"]
    if m < 10:
        return ["oh", UNITS[m - 1]]
    return cardinal(m)


SETTINGS = {1: ["every", "fifteen", "minutes"], 2: ["every", "thirty", "minutes"],
            3: ["every", "hour"], 0: ["off"]}


def settings_phrases():
    """(name, words) of the settings the firmware says: chime and announce
    at each setting, alarm 1 and 2 on and off."""
    out = []
    for kind in ("chime", "announce"):
        for setting in (1, 2, 3, 0):
            out.append((f"s{kind}{setting}", [kind] + SETTINGS[setting]))
    for alarm, word in ((1, "one"), (2, "two")):
        for state in ("on", "off"):
            out.append((f"salarm{alarm}{state}", ["alarm", word, state]))
    return out


def phrases(dates):
    """(name, words) of every phrase the firmware says, as it says them."""
    out = []
    for half, ampm in ((0, "a.m."), (1, "p.m.")):
        for hour in range(1, 13):
            for minute in range(60):
                out.append((f"t{half}{hour:02}{minute:02}",
                            ["it", "is"] + cardinal(hour) + minutes(minute) + [ampm]))
    for month, days in enumerate(MONTH_DAYS):
        for day in range(1, days + 1):
            if dates == "ordinal":
                words = ["the", "date", "is", MONTHS[month]] + ordinal(day)
            else:
                words = [MONTHS[month]] + cardinal(day)
            out.append((f"d{month + 1:02}{day:02}", words))
    return out + settings_phrases()


def vocabulary(words_txt):
    """Recognizer word (or words) -> speech ROM symbol, from the words file."""
    symbols = {}
    with open(words_txt) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            symbol, text = line.split(None, 1)
            symbols[RECOGNIZER_WORD.get(text, text.lower())] = symbol
    return symbols


def to_symbols(words, symbols):
    """The ROM's words for a phrase: the longest run of words that is one ROM word."""
    out, i = [], 0
    while i < len(words):
        for j in range(len(words), i, -1):
            key = " ".join(words[i:j])
            if key in symbols:
                out.append(symbols[key])
                i = j
                break
        else:
            raise SystemExit(f"speech_score: the speech ROM has no word for '{words[i]}'")
    return out


def loop_grammar(path, words_txt):
    """A free loop over the speech ROM's words, every word as likely."""
    texts = sorted(vocabulary(words_txt))
    with open(path, "w") as f:
        f.write("#JSGF V1.0;\ngrammar clock;\n")
        f.write("public <phrase> = ( " + " | ".join(texts) + " )+;\n")


def grammar(path, dates):
    hours = " | ".join(TEENS[:3] + UNITS)
    units = " | ".join(UNITS)
    teens = " | ".join(TEENS)
    tens = " | ".join(TENS.values())
    months = " | ".join(MONTHS)
    # Weights make every phrase as likely as any other: without them a ten
    # alone ("forty") would be nine times as likely as a ten and a unit.
    tens_units = f"({tens}) (/1/ <NULL> | /9/ ({units}))"
    if dates == "ordinal":
        ordinal_units = " | ".join(ORDINAL_UNITS)
        day = (f"(/9/ ({ordinal_units}) | /10/ ({' | '.join(ORDINAL_TEENS)}) | "
               f"/2/ (twentieth | thirtieth) | /18/ ((twenty | thirty) ({ordinal_units})))")
        date = f"the date is ({months}) {day}"
    else:
        date = f"({months}) (/9/ ({units}) | /10/ ({teens}) | /20/ {tens_units})"
    with open(path, "w") as f:
        f.write("#JSGF V1.0;\ngrammar clock;\n")
        f.write(f"public <phrase> = /1440/ <time> | /366/ <date> | /12/ <setting>;\n")
        f.write(f"<time> = it is ({hours}) (/1/ o'clock | /9/ (oh ({units})) | /10/ ({teens}) | "
                f"/40/ {tens_units}) (a.m. | p.m.);\n")
        f.write(f"<date> = {date};\n")
        f.write("<setting> = /8/ (chime | announce) (/1/ off | /3/ every (fifteen minutes | "
                "thirty minutes | hour)) | /4/ alarm (one | two) (on | off);\n")


def synthesize(voice, text, wav):
    spoken = text.replace("a.m.", "A M").replace("p.m.", "P M")
    subprocess.run([os.path.join(ROOT, "scripts/source-voice.sh"), voice, spoken, wav],
                   check=True)


def recognize(folder, names):
    """Every phrase recognized on its own, in one run of the recognizer."""
    listing = os.path.join(folder, "phrases.ctl")
    with open(listing, "w") as f:
        for name in names:
            subprocess.run(["sox", "-D", os.path.join(folder, name + ".wav"), "-r", "16000", "-b", "16",
                            "-e", "signed", "-c", "1", os.path.join(folder, name + ".raw")],
                           check=True)
            f.write(name + "\n")
    hypotheses = os.path.join(folder, "phrases.hyp")
    subprocess.run(
        ["pocketsphinx_batch", "-adcin", "yes", "-cepdir", folder, "-cepext", ".raw", "-ctl",
         listing, "-hyp", hypotheses, "-hmm", MODEL, "-dict",
         os.path.join(MODEL, "..", "cmudict-en-us.dict"), "-jsgf",
         os.path.join(os.path.dirname(folder), "clock.jsgf"), "-samprate", "16000"],
        capture_output=True, text=True)
    said = {}
    with open(hypotheses) as f:
        for line in f:
            match = re.match(r"(.*)\((\S+)(?: -?\d+)?\)\s*$", line)
            if match:
                said[match.group(2)] = [re.sub(r"\(\d+\)$", "", w)
                                        for w in match.group(1).split()]
    return [said.get(name, []) for name in names]


def align(ref, hyp):
    """Edit operations turning ref into hyp: (kind, ref word or None)."""
    n, m = len(ref), len(hyp)
    cost = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        cost[i][0] = i
    for j in range(m + 1):
        cost[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            cost[i][j] = min(cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]),
                             cost[i - 1][j] + 1, cost[i][j - 1] + 1)
    ops, i, j = [], n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and cost[i][j] == cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            ops.append(("ok" if ref[i - 1] == hyp[j - 1] else "sub", ref[i - 1], hyp[j - 1]))
            i, j = i - 1, j - 1
        elif i > 0 and cost[i][j] == cost[i - 1][j] + 1:
            ops.append(("del", ref[i - 1], None))
            i -= 1
        else:
            ops.append(("ins", None, hyp[j - 1]))
            j -= 1
    return ops


def sounding(wav, floor_of):
    """A recording's rate, length in samples, and the samples at or above
    the floor that floor_of(loudest) gives."""
    with wave.open(wav) as f:
        rate = f.getframerate()
        samples = array.array("h", f.readframes(f.getnframes()))
    floor = floor_of(max((abs(x) for x in samples), default=0))
    return rate, len(samples), [i for i, x in enumerate(samples) if abs(x) >= floor]


def edges_ms(wav):
    """Silence before and after a word's sound, in ms: the chip's 8-bit
    output moves in steps of 258, so a sample under 200 is no sound."""
    rate, count, loud = sounding(wav, lambda loudest: 200)
    if not loud:
        return 0.0, 0.0
    return 1000.0 * loud[0] / rate, 1000.0 * (count - 1 - loud[-1]) / rate


def gaps(tool, rom, symbols_inc, work, chosen, symbols, gap_ms):
    """The silence between every two words of the phrases: the first word's
    silence after its sound, the firmware's pause and the next word's
    silence before its sound (the chip's silent first frame with it)."""
    folder = os.path.join(work, "words")
    os.makedirs(folder, exist_ok=True)
    listing = os.path.join(work, "words.txt")
    used = sorted(set(symbols.values()))
    with open(listing, "w") as f:
        for symbol in used:
            f.write(f"{symbol} {symbol}\n")
    subprocess.run([tool, rom, symbols_inc, listing, folder, str(gap_ms)], check=True,
                   stdout=subprocess.DEVNULL)
    edges = {symbol: edges_ms(os.path.join(folder, symbol + ".wav")) for symbol in used}
    between = []
    for _, words in chosen:
        said = to_symbols(words, symbols)
        between += [(edges[a][1] + gap_ms + edges[b][0], a, b) for a, b in zip(said, said[1:])]
    between.sort()
    if between:
        worst = between[-1]
        print(f"gaps between words: median {between[len(between) // 2][0]:.1f} ms, 95 % under "
              f"{between[int(len(between) * 0.95)][0]:.1f} ms, longest {worst[0]:.1f} ms "
              f"({worst[1]} {worst[2]})")


CARDINAL_OF = {o: c for o, c in zip(ORDINAL_UNITS + ORDINAL_TEENS + list(ORDINAL_TENS.values()),
                                     UNITS + TEENS + list(TENS.values()))}


def score(label, chosen, heard, show_wrong=False):
    """Every wrong word counts: a word substituted or deleted, and a word
    inserted. Accuracy = 1 - (substituted + deleted + inserted) / words,
    for all words and for the content words (every word but "it is" and
    "the date is"; an inserted word counts against the content words
    whatever it is, as it is heard in their place)."""
    words = right_phrases = 0
    subs = dels = ins = 0
    uses, missed, inserted = collections.Counter(), collections.Counter(), collections.Counter()
    heard_as = collections.defaultdict(collections.Counter)
    kinds = {"time": [0, 0], "date": [0, 0], "setting": [0, 0]}
    content_uses = content_missed = content_inserted = 0
    for (name, ref), hyp in zip(chosen, heard):
        ops = align(ref, hyp)
        wrong = sum(1 for op in ops if op[0] != "ok")
        words += len(ref)
        kind = kinds[{"t": "time", "d": "date", "s": "setting"}[name[0]]]
        kind[0] += len(ref)
        kind[1] += wrong
        right_phrases += wrong == 0
        if wrong and show_wrong:
            print(f"    {name}: '{' '.join(ref)}' heard as '{' '.join(hyp)}'")
        for op, word, got in ops:
            if word is not None:
                uses[word] += 1
                content_uses += word not in CARRIER
            if op in ("sub", "del"):
                missed[word] += 1
                heard_as[word][got or "nothing"] += 1
                content_missed += word not in CARRIER
                subs += op == "sub"
                dels += op == "del"
            elif op == "ins":
                inserted[got] += 1
                content_inserted += 1
                ins += 1
    errors = subs + dels + ins
    accuracy = 100.0 * (words - errors) / max(words, 1)
    content = 100.0 * (content_uses - content_missed - content_inserted) / max(content_uses, 1)
    no_insertions = 100.0 * (content_uses - content_missed) / max(content_uses, 1)
    print(f"{label}: word accuracy {accuracy:.1f} % ({words} words: {subs} substituted, {dels} "
          f"deleted, {ins} inserted), phrases right "
          f"{100.0 * right_phrases / max(len(chosen), 1):.1f} % ({len(chosen)} phrases); "
          + ", ".join(f"{k} {100.0 * (v[0] - v[1]) / max(v[0], 1):.1f} %"
                      for k, v in kinds.items() if v[0])
          + f"; content words {content:.1f} % ({no_insertions:.1f} % without the insertions)")
    worst = sorted(missed, key=lambda w: -missed[w] / uses[w])[:12]
    for word in worst:
        top = ", ".join(f"{w} {c}" for w, c in heard_as[word].most_common(3))
        print(f"    {word:12} misheard {missed[word]:4} of {uses[word]:4} "
              f"({100.0 * missed[word] / uses[word]:5.1f} %): heard as {top}")
    if inserted:
        print("    inserted: " + ", ".join(f"{w} {c}" for w, c in inserted.most_common(8)))
    as_cardinal = sorted(((heard_as[o][c] / uses[o], o) for o, c in CARDINAL_OF.items()
                          if uses[o]), reverse=True)
    if as_cardinal and as_cardinal[0][0] > 0:
        print("    ordinals heard as their cardinal: " + ", ".join(
            f"{o} {100.0 * f:.0f} %" for f, o in as_cardinal if f > 0))
    return accuracy


def runner_args(name):
    """What makes the open firmware say the phrase: the clock's time at the
    start, what is written into its memory, and the button pressed at 3 s."""
    year = 2028  # a leap year: February 29th is said too
    if name[0] == "t":
        hour = int(name[2:4]) % 12 + 12 * int(name[1])
        return ["--time", f"{year}-03-15T{hour:02}:{name[4:6]}:05", "--press", "Time@3"]
    if name[0] == "d":
        return ["--time", f"{year}-{name[1:3]}-{name[3:5]}T08:00:05", "--press", "SnoozeDate@3"]
    at = ["--time", f"{year}-03-15T08:00:05"]
    if name.startswith("salarm"):
        alarm, state = name[6], name[7:]
        return at + (["--alarm", f"{alarm}@07:00"] if state == "off" else []) + [
            "--press", f"Alarm{alarm}OnOff@3"]
    kind, setting = name[1:-1], int(name[-1])
    cell = "0x0E" if kind == "chime" else "0x0F"
    return at + ["--poke", f"{cell}={(setting + 3) % 4}@1", "--press",
                 ("Chime" if kind == "chime" else "Announce") + "@3"]


def firmware_recordings(chosen, words_txt, words_inc, roms, folder, folder48, shift_ms=0.0):
    """Each phrase as the open firmware says it and the user hears it: its
    48000 Hz output as written into folder48, and cut to 8000 Hz into
    folder; the words as the firmware said them (recognizer words)."""
    runner = os.path.join(ROOT, "build/native/quillrun")
    if not os.path.exists(runner):
        raise SystemExit("speech_score: build the project first (scripts/build.sh)")
    text_of = {symbol: text for text, symbol in vocabulary(words_txt).items()}
    said = []
    for name, words in chosen:
        wav48 = os.path.join(folder, name + ".48k.wav")
        out = subprocess.run([runner, "--roms", roms, "--no-power-up-noise", "--seconds", "8",
                              "--utterances", "--words", words_inc, "--wav", wav48]
                             + runner_args(name), check=True, capture_output=True,
                             text=True).stdout
        symbols = re.findall(r"^\S+ speech: 0x[0-9A-F]+ (\S+)$", out, re.M)
        # Cut from a fixed time before the first word (0.128 s, where a cut
        # at 2.9 s fell with the firmware that said it at 3.028 s), so that
        # a firmware that starts speaking a few ms earlier or later is
        # heard the same: the recognizer's 10 ms frames fall alike on the
        # words (a cut 3 ms away turned "seven" heard as "ten" from 2 % of
        # its uses into 20 %).
        starts = re.findall(r"^(\S+) speech: ", out, re.M)
        cut = f"{max((float(starts[0]) if starts else 3.028) - 0.128 + shift_ms / 1000, 0.0):.4f}"
        heard = " ".join(text_of.get(symbol, symbol) for symbol in symbols).split()
        if heard != words:
            print(f"speech_score: {name}: the firmware said '{' '.join(heard)}', "
                  f"not '{' '.join(words)}'", file=sys.stderr)
        said.append((name, heard))
        subprocess.run(["sox", "-D", wav48, "-r", "8000", os.path.join(folder, name + ".wav"),
                        "trim", cut, "5"], check=True)
        subprocess.run(["sox", "-D", wav48, os.path.join(folder48, name + ".wav"), "trim", cut,
                        "5"], check=True)
        os.remove(wav48)
    return said


def span_ms(wav):
    """How long a word sounds: its first to its last sample within 40 dB of
    its loudest, in ms."""
    rate, _, loud = sounding(wav, lambda loudest: max(loudest / 100, 1))
    return 1000.0 * (loud[-1] - loud[0] + 1) / rate if loud else 0.0


def word_lengths(tool, rom, symbols_inc, words_txt, sounds):
    """Each word's length through the chip against its source sound's."""
    if not os.path.exists(tool):
        raise SystemExit("speech_score: build the project first (scripts/build.sh)")
    symbols = sorted(set(vocabulary(words_txt).values()))
    work = tempfile.mkdtemp()
    try:
        listing = os.path.join(work, "words.txt")
        with open(listing, "w") as f:
            for symbol in symbols:
                f.write(f"{symbol} {symbol}\n")
        subprocess.run([tool, rom, symbols_inc, listing, work, "25"], check=True,
                       stdout=subprocess.DEVNULL)
        ratios = []
        for symbol in symbols:
            source = span_ms(os.path.join(sounds, symbol + ".wav"))
            chip = span_ms(os.path.join(work, symbol + ".wav"))
            ratios.append((chip / source if source else 0.0, symbol, source, chip))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for ratio, symbol, source, chip in sorted(ratios):
        mark = "" if abs(ratio - 1) <= 0.05 else "  (outside 5 %)"
        print(f"    {symbol:22} source {source:4.0f} ms, chip {chip:4.0f} ms: {ratio:.2f}{mark}")
    outside = sum(1 for r in ratios if abs(r[0] - 1) > 0.05)
    print(f"word lengths: {len(ratios) - outside} of {len(ratios)} within 5 % of the source, "
          f"{sum(1 for r in ratios if r[0] < 0.95)} shorter, {sum(1 for r in ratios if r[0] > 1.05)} "
          f"longer")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rom", default=os.path.join(ROOT, "firmware/cm72010.u3"))
    parser.add_argument("--words", default=os.path.join(ROOT, "firmware/words.txt"))
    parser.add_argument("--symbols", default=None, help="words.inc (default: beside --rom)")
    parser.add_argument("--source", help="also score this voice's own audio")
    parser.add_argument("--no-rom", action="store_true", help="score only --source")
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--only", help="score only the phrases with one of these words "
                                       "(comma-separated, as the recognizer spells them)")
    parser.add_argument("--dates", choices=("cardinal", "ordinal"), default="ordinal")
    parser.add_argument("--gap-ms", type=int, default=25, help="silence between words")
    parser.add_argument("--keep", help="keep the recordings in this folder")
    parser.add_argument("--show-wrong", action="store_true",
                        help="list every phrase heard wrong, with what was heard")
    parser.add_argument("--path", choices=("chip", "firmware"), default="chip")
    parser.add_argument("--shift-ms", type=float, default=0.0,
                        help="with --path firmware, cut each phrase this much later (a few ms "
                             "move the recognizer's frames against the words: score a few "
                             "shifts to see how far the figures move)")
    parser.add_argument("--lengths", metavar="SOUNDS",
                        help="compare each word's length through the chip with its source "
                             "sound in this folder (SOUNDS=folder scripts/build-speech-rom.sh)")
    parser.add_argument("--loop", action="store_true",
                        help="a free loop over the ROM's words instead of the phrase grammar")
    args = parser.parse_args()
    symbols_inc = args.symbols or os.path.join(os.path.dirname(args.rom), "words.inc")
    tool = os.path.join(ROOT, "build/native/bench/phrase_audio")
    for need in ("pocketsphinx_continuous", "sox"):
        if not shutil.which(need):
            raise SystemExit(f"speech_score: needs {need} (Debian: pocketsphinx, sox)")

    if args.lengths:
        return word_lengths(tool, args.rom, symbols_inc, args.words, args.lengths)
    chosen = phrases(args.dates)[::args.every]
    if args.only:
        wanted = set(args.only.split(","))
        chosen = [(name, words) for name, words in chosen if wanted & set(words)]
    work = args.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        if args.loop:
            loop_grammar(os.path.join(work, "clock.jsgf"), args.words)
        else:
            grammar(os.path.join(work, "clock.jsgf"), args.dates)
        names = [name for name, _ in chosen]
        mode = "a free loop of words" if args.loop else "the phrase grammar"
        if not args.no_rom and args.path == "firmware":
            heard = os.path.join(work, "firmware")
            heard48 = os.path.join(work, "firmware48")
            os.makedirs(heard, exist_ok=True)
            os.makedirs(heard48, exist_ok=True)
            roms = os.path.join(work, "roms")
            built = os.path.join(ROOT, "build/native/roms")
            if not os.path.isdir(built):
                raise SystemExit("speech_score: build the project first (scripts/build.sh)")
            # The built firmware with the speech ROM being scored.
            shutil.copytree(built, roms, dirs_exist_ok=True)
            shutil.copyfile(args.rom, os.path.join(roms, "cm72010.u3"))
            said = firmware_recordings(chosen, args.words, symbols_inc, roms, heard, heard48,
                                       args.shift_ms)
            score(f"the firmware, its 48000 Hz output as written, with {mode}", said,
                  recognize(heard48, names), args.show_wrong)
            score(f"the firmware, cut to 8000 Hz, with {mode}", said, recognize(heard, names),
                  args.show_wrong)
        elif not args.no_rom:
            if not os.path.exists(tool):
                raise SystemExit("speech_score: build the project first (scripts/build.sh)")
            symbols = vocabulary(args.words)
            chip = os.path.join(work, "chip")
            os.makedirs(chip, exist_ok=True)
            listing = os.path.join(work, "phrases.txt")
            with open(listing, "w") as f:
                for name, words in chosen:
                    f.write(name + " " + " ".join(to_symbols(words, symbols)) + "\n")
            subprocess.run([tool, args.rom, symbols_inc, listing, chip, str(args.gap_ms)],
                           check=True, stdout=subprocess.DEVNULL)
            score(f"through the chip, with {mode}", chosen, recognize(chip, names), args.show_wrong)
            gaps(tool, args.rom, symbols_inc, work, chosen, symbols, args.gap_ms)
        if args.source:
            source = os.path.join(work, "source")
            os.makedirs(source, exist_ok=True)
            for name, words in chosen:
                synthesize(args.source, " ".join(words), os.path.join(source, name + ".wav"))
            score(f"{args.source} itself (the ceiling), with {mode}", chosen,
                  recognize(source, names))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
