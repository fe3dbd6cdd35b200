"""A PDF of one page whose text takes a reader long: many short text runs,
each at a random spot of the page, so that no run continues the one before
it and the reader's layout pass compares them at length. The cost grows much
faster than the runs: 30,000 take a few seconds, 45,000 about twenty."""

from __future__ import annotations

import random


def long_page_pdf(runs: int, seed: int = 1) -> bytes:
    rng = random.Random(seed)
    ops = ["BT /F 6 Tf"]
    ops += [f"1 0 0 1 {rng.randrange(10, 600)} {rng.randrange(10, 780)} Tm(ab)Tj" for _ in range(runs)]
    ops.append("ET")
    content = "\n".join(ops).encode()
    objects = [
        b"<</Type/Catalog/Pages 2 0 R>>",
        b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F 4 0 R>>>>/Contents 5 0 R>>",
        b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        b"<</Length %d>>stream\n%s\nendstream" % (len(content), content),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % at for at in offsets)
    out += b"trailer<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)
