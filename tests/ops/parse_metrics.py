#!/usr/bin/python3
"""Parses a Prometheus text exposition with the reference client's parser
and prints one line per sample: name, labels sorted (k=v,...), value.
Exit code 1 when the text does not parse."""
import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    try:
        families = list(text_string_to_metric_families(text))
    except Exception as e:  # the parser raises ValueError and friends
        print(f"parse error: {e}")
        return 1
    for family in families:
        for s in family.samples:
            labels = ",".join(f"{k}={v}" for k, v in sorted(s.labels.items()))
            print(f"{s.name} {labels} {s.value:g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
