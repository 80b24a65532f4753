// The clip editor's stage as a screenshot shows it, read back pixel by pixel.

/** The stage's pixels: {width, height, data} with four bytes a pixel; the screenshot is also kept at `path`, if given. */
export async function stagePixels(page, path) {
  const png = await page.locator("[data-slot=stage]").screenshot(path ? { path } : {});
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const paint = canvas.getContext("2d");
    paint.drawImage(picture, 0, 0);
    const { data } = paint.getImageData(0, 0, picture.width, picture.height);
    return { width: picture.width, height: picture.height, data: [...data] };
  }, png.toString("base64"));
}

/** The share of the pixels in a band of rows, from `top` to `bottom` as fractions of the height, that are not black. */
export function litShare({ width, height, data }, top = 0, bottom = 1) {
  let lit = 0;
  const [first, last] = [Math.floor(top * height), Math.min(height, Math.ceil(bottom * height))];
  for (let row = first; row < last; row++) {
    for (let column = 0; column < width; column++) {
      const i = (row * width + column) * 4;
      if (data[i] + data[i + 1] + data[i + 2] > 60) lit++;
    }
  }
  return lit / Math.max(1, (last - first) * width);
}
