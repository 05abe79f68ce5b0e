#!/usr/bin/python3
"""Draws the component's images into resources/Assets.bundle as PNG at 1x, 2x and 3x.

Needs Debian's python3-cairo (apt-get install -y python3-cairo); run it with the system
interpreter: /usr/bin/python3 tools/draw_images.py [output folder]
Every image is drawn in points on a canvas of its size in points; the scale only changes the
pixel density, so the three files of one image always match.
"""

import math
import os
import sys

import cairo

GREEN = (0x30 / 255, 0xB0 / 255, 0x43 / 255)
DARK = (0x33 / 255, 0x33 / 255, 0x33 / 255)
RED = (0xDE / 255, 0x1C / 255, 0x11 / 255)
AMBER = (0xF5 / 255, 0xB0 / 255, 0x14 / 255)
WHITE = (1, 1, 1)
GREY = (0x99 / 255, 0x99 / 255, 0x99 / 255)

IMAGES = {}


def image(name, width, height):
    def register(draw):
        IMAGES[name] = (width, height, draw)
        return draw
    return register


def round_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def stroke_style(cr, rgb, width):
    cr.set_source_rgb(*rgb)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)


def check_mark(cr, cx, cy, size, rgb, width):
    stroke_style(cr, rgb, width)
    cr.move_to(cx - size * 0.5, cy)
    cr.line_to(cx - size * 0.12, cy + size * 0.38)
    cr.line_to(cx + size * 0.55, cy - size * 0.35)
    cr.stroke()


@image("oxu_back", 24, 24)
def draw_back(cr):
    stroke_style(cr, DARK, 2.2)
    cr.move_to(15, 5)
    cr.line_to(8, 12)
    cr.line_to(15, 19)
    cr.stroke()


def draw_bulb(cr, lit):
    # A torch seen from the side: head, body and switch; lit adds the beam.
    body = AMBER if lit else DARK
    if lit:
        stroke_style(cr, AMBER, 1.6)
        for angle in (-40, -15, 15, 40):
            a = math.radians(angle - 90)
            cr.move_to(14 + 7.5 * math.cos(a), 9 + 7.5 * math.sin(a))
            cr.line_to(14 + 11 * math.cos(a), 9 + 11 * math.sin(a))
            cr.stroke()
    stroke_style(cr, body, 1.8)
    cr.move_to(9, 9)
    cr.line_to(19, 9)
    cr.line_to(17, 14)
    cr.line_to(17, 24)
    cr.line_to(11, 24)
    cr.line_to(11, 14)
    cr.close_path()
    if lit:
        cr.fill_preserve()
    cr.stroke()
    cr.set_source_rgb(*(WHITE if lit else body))
    cr.arc(14, 18, 1.4, 0, 2 * math.pi)
    cr.fill()
    if not lit:
        stroke_style(cr, DARK, 1.8)
        cr.move_to(6, 6)
        cr.line_to(22, 25)
        cr.stroke()


@image("oxu_light_off", 28, 28)
def draw_light_off(cr):
    draw_bulb(cr, False)


@image("oxu_light_on", 28, 28)
def draw_light_on(cr):
    draw_bulb(cr, True)


@image("oxu_transform_camera", 28, 28)
def draw_transform_camera(cr):
    stroke_style(cr, DARK, 1.8)
    round_rect(cr, 3, 8, 22, 15, 3)
    cr.stroke()
    cr.move_to(10, 8)
    cr.line_to(11.5, 5)
    cr.line_to(16.5, 5)
    cr.line_to(18, 8)
    cr.stroke()
    # Two half-turn arrows around the lens: the camera turns round.
    cr.arc(14, 15.5, 4.2, math.radians(200), math.radians(340))
    cr.stroke()
    cr.arc(14, 15.5, 4.2, math.radians(20), math.radians(160))
    cr.stroke()
    for (x, y, dx) in ((17.9, 14.1, 1), (10.1, 16.9, -1)):
        cr.move_to(x - 1.8 * dx, y - 0.6 * dx)
        cr.line_to(x, y)
        cr.line_to(x + 0.6 * dx, y - 1.9 * dx)
        cr.stroke()


@image("oxu_take_photo", 72, 72)
def draw_take_photo(cr):
    cr.set_source_rgb(*WHITE)
    cr.arc(36, 36, 34, 0, 2 * math.pi)
    cr.fill()
    stroke_style(cr, GREEN, 3)
    cr.arc(36, 36, 32, 0, 2 * math.pi)
    cr.stroke()
    cr.set_source_rgb(*GREEN)
    cr.arc(36, 36, 26, 0, 2 * math.pi)
    cr.fill()


@image("oxu_take_photo_tip", 30, 30)
def draw_take_photo_tip(cr):
    cr.set_source_rgb(*GREEN)
    cr.arc(15, 15, 14, 0, 2 * math.pi)
    cr.fill()
    stroke_style(cr, WHITE, 1.6)
    round_rect(cr, 7, 11, 16, 11, 2)
    cr.stroke()
    cr.move_to(11.5, 11)
    cr.line_to(12.5, 8.5)
    cr.line_to(17.5, 8.5)
    cr.line_to(18.5, 11)
    cr.stroke()
    cr.arc(15, 16.5, 3, 0, 2 * math.pi)
    cr.stroke()


@image("oxu_land_retake", 44, 44)
def draw_land_retake(cr):
    stroke_style(cr, DARK, 2.4)
    cr.arc(22, 22, 12, math.radians(-60), math.radians(220))
    cr.stroke()
    end = math.radians(-60)
    ex, ey = 22 + 12 * math.cos(end), 22 + 12 * math.sin(end)
    cr.move_to(ex - 6, ey - 1)
    cr.line_to(ex, ey)
    cr.line_to(ex + 0.5, ey + 6)
    cr.stroke()


@image("oxu_land_confirm", 44, 44)
def draw_land_confirm(cr):
    cr.set_source_rgb(*GREEN)
    cr.arc(22, 22, 20, 0, 2 * math.pi)
    cr.fill()
    check_mark(cr, 22, 22, 18, WHITE, 3)


@image("oxu_scan_warning", 24, 24)
def draw_scan_warning(cr):
    cr.set_source_rgb(*RED)
    cr.arc(12, 12, 11, 0, 2 * math.pi)
    cr.fill()
    stroke_style(cr, WHITE, 2.4)
    cr.move_to(12, 6.5)
    cr.line_to(12, 13.5)
    cr.stroke()
    cr.set_source_rgb(*WHITE)
    cr.arc(12, 17.5, 1.4, 0, 2 * math.pi)
    cr.fill()


@image("oxu_scan_processing", 24, 24)
def draw_scan_processing(cr):
    # A ring of dots that fade, the usual sign of work going on.
    for i in range(8):
        a = 2 * math.pi * i / 8 - math.pi / 2
        cr.set_source_rgba(0x00 / 255, 0x88 / 255, 0x14 / 255, 0.25 + 0.75 * i / 7)
        cr.arc(12 + 8 * math.cos(a), 12 + 8 * math.sin(a), 2.1, 0, 2 * math.pi)
        cr.fill()


@image("oxu_scan_successfully", 24, 24)
def draw_scan_successfully(cr):
    cr.set_source_rgb(*GREEN)
    cr.arc(12, 12, 11, 0, 2 * math.pi)
    cr.fill()
    check_mark(cr, 12, 12.5, 10, WHITE, 2.2)


@image("torvane_oxu_scan", 300, 24)
def draw_scan_line(cr):
    # The sweeping line over the viewfinder: a glow that fades towards its trailing edge and its ends,
    # so that it still looks right when stretched to any width.
    glow = cairo.LinearGradient(0, 0, 0, 24)
    glow.add_color_stop_rgba(0, *GREEN, 0)
    glow.add_color_stop_rgba(0.85, *GREEN, 0.35)
    glow.add_color_stop_rgba(1, *GREEN, 0.0)
    cr.rectangle(0, 0, 300, 24)
    cr.set_source(glow)
    cr.fill()
    line = cairo.LinearGradient(0, 0, 300, 0)
    line.add_color_stop_rgba(0, *GREEN, 0)
    line.add_color_stop_rgba(0.15, *GREEN, 1)
    line.add_color_stop_rgba(0.85, *GREEN, 1)
    line.add_color_stop_rgba(1, *GREEN, 0)
    cr.rectangle(0, 20, 300, 2)
    cr.set_source(line)
    cr.fill()


@image("torvane_oxu_tip_capture", 48, 48)
def draw_tip_capture(cr):
    # A stopwatch: the scan ran out of time, the picture is now taken by hand.
    stroke_style(cr, GREEN, 2.6)
    cr.arc(24, 27, 16, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(20, 6)
    cr.line_to(28, 6)
    cr.stroke()
    cr.move_to(24, 6)
    cr.line_to(24, 11)
    cr.stroke()
    cr.move_to(24, 27)
    cr.line_to(24, 18)
    cr.stroke()
    cr.move_to(24, 27)
    cr.line_to(30, 31)
    cr.stroke()


def render(name, width, height, draw, scale, folder):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * scale, height * scale)
    cr = cairo.Context(surface)
    cr.scale(scale, scale)
    draw(cr)
    suffix = "" if scale == 1 else "@%dx" % scale
    surface.write_to_png(os.path.join(folder, name + suffix + ".png"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "Assets.bundle")
    os.makedirs(folder, exist_ok=True)
    for name, (width, height, draw) in sorted(IMAGES.items()):
        for scale in (1, 2, 3):
            render(name, width, height, draw, scale, folder)
    print("drew %d images at 1x, 2x and 3x into %s" % (len(IMAGES), os.path.normpath(folder)))


if __name__ == "__main__":
    main()
