#!/usr/bin/env python3
"""Draws the demo bundle's "empty.png" for scale 2 ("empty@2x.png", 64 x 64 pixels, 32 x 32 points): a clear
picture. The tablet list detail's bar shows it in an item that does nothing and is never enabled: it holds the
place the selection toggle takes in edit mode, so that the bin between them stays where it is. A sign drawn here
would read as a second bin beside the one that removes the chosen rows.

    tools/demo-bundle/make_empty_icon.py [data/demo]
"""
import sys
from pathlib import Path

from make_account_icons import S, WHITE, png


def picture():
    return png(S, S, lambda px, py: WHITE + (0,))


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/demo")
    (folder / "empty@2x.png").write_bytes(picture())


if __name__ == "__main__":
    main()
