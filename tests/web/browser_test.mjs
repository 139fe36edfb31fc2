// The web page in a real browser: the system's Chromium, headless, driven through
// puppeteer-core. Serves the page's folder on a loopback port, loads it, opens a drawing that
// fails to convert through the file button, then drops the sample drawing, and compares the
// canvas with the headless host's pictures of the same screens: the first view, after +, and
// with the information window (I) open. Then q closes the window; a photo (F10 and two
// corners) is offered as PCX and PNG and is the headless run's file byte for byte; F5 opens
// the layer window and the cursor keys move the pointer as there; q quits, which brings the
// drop zone back. No request may leave the page after it has loaded.
//
//   node browser_test.mjs --page DIR --zelk PROGRAM --sample DRAWING.dxf [--chromium PATH]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { dropFile, launchChromium, option, serve } from './browser.mjs';

const WIDTH = 640, HEIGHT = 480;
// The photo's two corners, in screen pixels.
const PHOTO = [100, 100, 300, 250];

const pageDir = path.resolve(option('--page', 'build-web'));
const zelk = path.resolve(option('--zelk', 'build/zelk'));
const sample = path.resolve(option('--sample', 'samples/house.dxf'));
const chromium = option('--chromium', '/usr/bin/chromium');

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    ++passed;
    console.log(`ok    ${what}`);
  } else {
    ++failed;
    console.log(`FAIL  ${what}${detail ? ': ' + detail : ''}`);
  }
  return ok;
}

// A PNG file as 8-bit RGB: the chunks' pixel data inflated and unfiltered (colour types 2
// and 6, depth 8, no interlace: what the headless host writes).
function readPng(file) {
  const b = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < b.length) {
    const size = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + size);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error(`${file}: not 8-bit RGB`);
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + size;
  }
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, up = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += up;
      else if (filter === 3) v += (a + up) >> 1;
      else if (filter === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) line.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
    [prev, line] = [line, prev];
  }
  return { width, height, rgb: out };
}

// The canvas's 640x480 pixels as RGB.
async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

function differences(a, b) {
  let count = 0, first = -1;
  for (let i = 0; i < WIDTH * HEIGHT; ++i)
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
      if (first < 0) first = i;
      ++count;
    }
  return { count, where: first < 0 ? '' : `first at (${first % WIDTH}, ${Math.floor(first / WIDTH)})` };
}

// The headless host's pictures of the same screens, from the same program.
function headlessPictures(work) {
  const dir = fs.mkdtempSync(path.join(work, 'headless-'));
  fs.copyFileSync(sample, path.join(dir, path.basename(sample)));
  fs.writeFileSync(path.join(dir, 'input.txt'),
    'wait 3\nshot first.png\nkey +\nwait 3\nshot plus.png\nkey I\nwait 3\nshot info.png\nkey q\n' +
    `key F10\nwait 3\nmove ${PHOTO[0]} ${PHOTO[1]}\nwait 3\nclick left\nwait 3\n` +
    `move ${PHOTO[2]} ${PHOTO[3]}\nwait 3\nclick left\nwait 3\n` +
    'key F5\nwait 3\nshot layers.png\nkey q\nwait 3\nkey right\nkey right\nkey down\nwait 3\nshot moved.png\nkey q\n');
  const r = spawnSync(zelk, ['-Q', path.basename(sample)], {
    cwd: dir, timeout: 60000, encoding: 'utf8',
    env: { ...process.env, ZELK_VIDEO: 'headless', ZELK_INPUT: path.join(dir, 'input.txt') },
  });
  if (r.status !== 0) throw new Error(`the headless run ended with ${r.status}: ${r.stdout}${r.stderr}`);
  const pictures = Object.fromEntries(['first', 'plus', 'info', 'layers', 'moved'].map(n =>
    [n, readPng(path.join(dir, `${n}.png`)).rgb]));
  return { ...pictures, photo: fs.readFileSync(path.join(dir, 'album', 'photo000.pcx')) };
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-browser-'));
  let browser, page;
  try {
    const expected = headlessPictures(work);
    const { server, log } = await serve(pageDir);
    const url = `http://127.0.0.1:${server.address().port}/`;
    browser = await launchChromium(chromium, path.join(work, 'profile'));
    page = await browser.newPage();
    page.on('console', m => { if (process.env.ZELK_BROWSER_VERBOSE) console.log(`page: ${m.text()}`); });
    const pageErrors = [];
    page.on('pageerror', e => pageErrors.push(String(e)));
    const external = [];
    page.on('request', r => { if (!r.url().startsWith(url) && !r.url().startsWith('data:')) external.push(r.url()); });

    await page.goto(url);
    await page.waitForFunction(() => window.zelkPage && window.zelkPage.state !== 'loading', { timeout: 60000 });
    check(await page.evaluate(() => zelkPage.state) === 'ready', 'the page loads the program and its files',
      await page.evaluate(() => zelkPage.error));
    const loadRequests = log.length;
    const visible = sel => page.evaluate(s => getComputedStyle(document.querySelector(s)).display !== 'none', sel);

    // A drawing that fails to convert: its message on the page, the drop zone again.
    const broken = path.join(work, 'broken.dxf');
    fs.writeFileSync(broken, 'not a drawing\n');
    await (await page.$('#file')).uploadFile(broken);
    await page.waitForFunction(() => zelkPage.runs === 1, { timeout: 30000 });
    const text = await page.evaluate(() => document.getElementById('console').textContent);
    check(text.includes('Not a FULL DXF!'), 'a file that is no drawing says so on the page', JSON.stringify(text));
    check(await page.evaluate(() => zelkPage.status) === 4, 'and its run ends with status 4');
    check(await visible('#dropzone') && !(await visible('#stage')), 'and the drop zone is back');

    // The sample, dropped on the drop zone.
    await dropFile(page, sample);
    const settled = after => page.waitForFunction(d => zelkPage.settledDelivered >= d, { timeout: 30000 }, after);
    await settled(0);
    check(await visible('#stage') && !(await visible('#dropzone')), 'a dropped drawing shows the screen');
    const css = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
    check(css >= WIDTH && Number.isInteger(css / WIDTH), 'the canvas is scaled by a whole factor', `${css} CSS pixels wide`);
    check(await page.evaluate(() => document.title) === `ZELK - ${path.basename(sample)}`,
      'the title names the drawing');

    let before = await canvasPixels(page);
    let d = differences(before, expected.first);
    check(d.count === 0, 'the first view is the headless host\'s, pixel for pixel', `${d.count} differ, ${d.where}`);

    for (const [key, name] of [['+', 'plus'], ['I', 'info']]) {
      const delivered = await page.evaluate(() => zelkPage.settledDelivered);
      await page.keyboard.press(key);
      await settled(delivered + 1);
      const now = await canvasPixels(page);
      check(differences(now, before).count > 0, `${key} changes the picture`);
      d = differences(now, expected[name]);
      check(d.count === 0, `after ${key} the picture is the headless host's`, `${d.count} differ, ${d.where}`);
      before = now;
    }

    let delivered = await page.evaluate(() => zelkPage.settledDelivered);
    await page.keyboard.press('q');  // closes the information window
    await settled(delivered + 1);

    // A photo (F10 and its two corners), offered as PCX and PNG downloads.
    delivered = await page.evaluate(() => zelkPage.settledDelivered);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, top: r.top, scale: r.width / 640 };
    });
    const at = (x, y) => [box.left + (x + 0.5) * box.scale, box.top + (y + 0.5) * box.scale];
    await page.keyboard.press('F10');
    await page.mouse.click(...at(PHOTO[0], PHOTO[1]));
    await settled(delivered + 3);  // the first corner taken, as the headless run's wait lets it be
    await page.mouse.click(...at(PHOTO[2], PHOTO[3]));
    await settled(delivered + 5);
    await page.waitForFunction(() => document.querySelector('#capture-list a[download="photo000.png"]'), { timeout: 10000 })
      .catch(() => {});
    const links = await page.evaluate(() => [...document.querySelectorAll('#capture-list a')].map(a => a.download));
    check(links.includes('photo000.pcx') && links.includes('photo000.png'), 'the photo is offered as PCX and PNG',
      links.join(' '));
    const photo = Buffer.from(await page.evaluate(() => {
      try {
        return btoa(String.fromCharCode(...Module.FS.readFile('/zelk/album/photo000.pcx')));
      } catch (e) {
        return '';
      }
    }), 'base64');
    check(photo.length > 128 && photo.equals(expected.photo), 'the photo is the headless run\'s, byte for byte',
      `${photo.length} bytes, ${photo.length > 11 ? photo.readUInt16LE(8) + 1 : 0}x` +
      `${photo.length > 11 ? photo.readUInt16LE(10) + 1 : 0} pixels, against ${expected.photo.length}`);

    // F5 is the layer window's, not the browser's reload (which would also show as requests
    // after the load); the cursor keys move the pointer.
    delivered = await page.evaluate(() => zelkPage.settledDelivered);
    await page.keyboard.press('F5');
    await settled(delivered + 1);
    d = differences(await canvasPixels(page), expected.layers);
    check(d.count === 0, 'F5 opens the layer window as in the headless run', `${d.count} differ, ${d.where}`);
    await page.keyboard.press('q');  // closes it
    await settled(delivered + 2);
    for (const [i, key] of ['ArrowRight', 'ArrowRight', 'ArrowDown'].entries()) {
      await page.keyboard.press(key);
      await settled(delivered + 3 + i);
    }
    d = differences(await canvasPixels(page), expected.moved);
    check(d.count === 0, 'the cursor keys move the pointer as in the headless run', `${d.count} differ, ${d.where}`);

    await page.keyboard.press('q');  // quits
    await page.waitForFunction(() => zelkPage.runs === 2, { timeout: 30000 });
    check(await page.evaluate(() => zelkPage.status) === 0, 'q quits with status 0');
    check(await visible('#dropzone') && !(await visible('#stage')), 'quitting brings the drop zone back');
    check(log.length === loadRequests, 'no request after the page has loaded', log.slice(loadRequests).join(' '));
    check(external.length === 0, 'no request to anywhere but the page\'s server', external.join(' '));
    check(pageErrors.length === 0, 'no script errors', pageErrors.join('; '));
    server.close();
  } catch (e) {
    // What the page had got to, for the message.
    if (page) {
      const state = await page.evaluate(() => JSON.stringify({ ...zelkPage, console: document.getElementById('console').textContent }))
        .catch(() => '');
      console.log(`page state: ${state}`);
      if (process.env.ZELK_BROWSER_SHOT) await page.screenshot({ path: process.env.ZELK_BROWSER_SHOT }).catch(() => {});
    }
    throw e;
  } finally {
    if (browser) await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().then(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, e => {
  console.log(`FAIL  ${e.stack || e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
