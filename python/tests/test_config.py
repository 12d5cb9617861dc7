"""The configuration object against the library: defaults, every field
round-tripped by name, and the preset tables applied by the library."""
import pytest

import qzfptz


def test_defaults_after_init():
    cfg = qzfptz.Instance(1920, 1080, [10]).config
    assert (cfg.image_width, cfg.image_height) == (1920, 1080)
    assert (cfg.camera_kind, cfg.custom_optics, cfg.lens_kind, cfg.zoom_mode) == (1, 1, 3, 4)
    assert (cfg.video_width, cfg.video_height) == (1280, 960)
    assert (cfg.ref_tilt, cfg.ref_zoom) == (280, 50)


def test_every_field_reaches_its_own_word():
    d = qzfptz.Instance(1920, 1080, [10])
    # custom_optics stays on, so the library stores each value as given.
    values = {name: 1000 + i for i, name in enumerate(qzfptz.Config.field_names())}
    values["custom_optics"] = 1
    d.configure(**values)
    got = d.config
    # The lens circle goes in as norm units and comes back as pixels.
    w, h = values["image_width"], values["image_height"]
    pixels = {"fisheye_cx": values["fisheye_cx"] * w // 8192,
              "fisheye_cy": values["fisheye_cy"] * h // 8192,
              "fisheye_radius": values["fisheye_radius"] * h // 8192}
    for name, value in values.items():
        assert getattr(got, name) == pixels.get(name, value), name


@pytest.mark.parametrize("lens_kind", [0, 1, 2, 3, 4, 5, 99, 100, 101])
@pytest.mark.parametrize("camera_kind", [0, 1, 2, 3, 5])
def test_presets_are_what_the_library_applies(lens_kind, camera_kind):
    d = qzfptz.Instance(1280, 720, [10])
    asked = d.config.replace(custom_optics=0, lens_kind=lens_kind, camera_kind=camera_kind,
                             lens_radius=1, lens_scale=2, video_width=3, video_height=4)
    d.config = asked
    got = d.config
    assert (got.lens_radius, got.lens_scale) == qzfptz.lens_preset(lens_kind)
    assert (got.video_width, got.video_height) == qzfptz.video_preset(camera_kind)
    assert got == asked.with_presets()
