"""The pairing window under Wine at 96, 120 and 144 DPI (100, 125 and 150 %): its size and place
follow the scale, and the card's text is drawn in the card's own fonts at every scale, with the
geometry of the 96-DPI card (which is the Linux card's: same drawing code and font files) times the
scale. The fixed texts are measured: the title "Pair a device" and the button's "New code"."""
import subprocess
import time

import harness
import wine_harness
from wine_harness import WineTest
import test_windows_desktop as desktop

REQUEST_PAIR = desktop.REQUEST_PAIR
# Bands of the card in logical pixels (x0, y0, x1, y1) that hold one fixed text each, in the
# card's near-white ink; the button's gradient and the subtitle's grey stay below the threshold.
TEXT_BANDS = {"title": (0, 150, 340, 190), "button label": (0, 310, 340, 358)}
INK = 215


def tearDownModule():
    wine_harness.close_prefix()


def even_round(value):
    return int(round(value))  # Python rounds halves to the even neighbour, as the program does


class Scales(WineTest):
    def set_dpi(self, dpi):
        self.wine.run("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                      str(dpi), "/f")
        # Wine reads the setting when its services start.
        subprocess.run(["wineserver", "-k"], env=self.wine.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.wine.env, timeout=60)
        self.wine._start_services()

    def card_at(self, dpi):
        """The client area and the ink boxes of the fixed texts, in screen pixels from the area's corner."""
        self.set_dpi(dpi)
        prog = self.program()
        harness.wait_for_port(8765, timeout=60)
        self.assertEqual(harness.parse_answer(harness.raw_exchange(REQUEST_PAIR))[0], 200)
        screen = desktop.WineScreen(self.wine.xvfb.display)
        window = harness.wait_until(lambda: screen.named("Quenderlin"), 60, "the pairing window")[0]
        scale = dpi / 96.0

        def boxes():
            area = screen.client_area(window)
            width, _, pixels = screen.grey_screen()
            found = {}
            for name, (x0, y0, x1, y1) in TEXT_BANDS.items():
                ink = [(x, y) for y in range(area[1] + even_round(y0 * scale), area[1] + even_round(y1 * scale))
                       for x in range(area[0] + even_round(x0 * scale), area[0] + even_round(x1 * scale))
                       if pixels[y * width + x] > INK]
                if not ink:
                    return None
                found[name] = (min(x for x, _ in ink) - area[0], min(y for _, y in ink) - area[1],
                               max(x for x, _ in ink) + 1 - area[0], max(y for _, y in ink) + 1 - area[1])
            return area, found
        measured = harness.wait_until(boxes, 30, "the card's texts")
        prog.stop()
        return measured

    def test_size_place_and_fonts_at_three_scales(self):
        _, reference = self.card_at(96)
        for dpi in (96, 120, 144):
            scale = dpi / 96.0
            area, texts = self.card_at(dpi) if dpi != 96 else (None, reference)
            if area is not None:
                w, h = even_round(340 * scale), even_round(380 * scale)
                self.assertEqual(area[2:], (w, h), dpi)
                # The place is worked out in logical pixels of a screen whose logical size is cut
                # to whole pixels (1024 / 1.5), so it may be a pixel off the scaled margins.
                place = (desktop.SCREEN_W - w - even_round(24 * scale), desktop.SCREEN_H - h - even_round(72 * scale))
                self.assertLessEqual(max(abs(a - b) for a, b in zip(area[:2], place)), 1, (dpi, area, place))
            for name, box in texts.items():
                expected = [v * scale for v in reference[name]]
                print("%d DPI %s: %s (96 DPI times the scale: %s)" % (dpi, name, box, [round(v, 1) for v in expected]))
                for got, want in zip(box, expected):
                    self.assertLessEqual(abs(got - want), 2.5, "%s at %d DPI: %s, not %s" % (name, dpi, box, expected))


if __name__ == "__main__":
    wine_harness.main()
