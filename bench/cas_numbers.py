"""Distinct CAS numbers for the benchmarks' sheets."""


def cas_number(i, wrong=False):
    """The i-th of distinct CAS numbers; with `wrong`, its check digit one off."""
    first, second = f"{100 + i // 100}", f"{i % 100:02d}"
    # Weights 1, 2, ... from the digit before the check digit leftwards.
    due = sum((k + 1) * int(d) for k, d in enumerate(reversed(first + second))) % 10
    return f"{first}-{second}-{(due + wrong) % 10}"
