// How long a drawing takes to open in the web page against the native program: from the
// drop to the first picture waiting for input, in the system's Chromium, and from the start
// of a headless zelk to its end after the first picture. The median of a few runs of each.
//
//   node bench/web/open_time.mjs --page build-web --zelk build/zelk --drawing big.dxf [--runs 5]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { dropFile, launchChromium, option, serve } from '../../tests/web/browser.mjs';

const pageDir = path.resolve(option('--page', 'build-web'));
const zelk = path.resolve(option('--zelk', 'build/zelk'));
const drawing = path.resolve(option('--drawing', 'samples/house.dxf'));
const runs = Number(option('--runs', '5'));
const chromium = option('--chromium', '/usr/bin/chromium');
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-open-time-'));
try {
  fs.copyFileSync(drawing, path.join(work, path.basename(drawing)));
  fs.writeFileSync(path.join(work, 'quit.txt'), 'quit\n');
  const native = [];
  for (let i = 0; i < runs; ++i) {
    const t0 = process.hrtime.bigint();
    const r = spawnSync(zelk, ['-Q', path.basename(drawing)], {
      cwd: work, env: { ...process.env, ZELK_VIDEO: 'headless', ZELK_INPUT: path.join(work, 'quit.txt') },
    });
    if (r.status !== 0) throw new Error(`zelk ended with ${r.status}`);
    native.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }

  const { server } = await serve(pageDir);
  const browser = await launchChromium(chromium, path.join(work, 'profile'));
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.zelkPage && zelkPage.state === 'ready', { timeout: 60000 });
  const web = [];
  for (let i = 0; i < runs; ++i) {
    await dropFile(page, drawing);
    await page.waitForFunction(() => zelkPage.firstPictureMs !== null, { timeout: 120000 });
    web.push(await page.evaluate(() => zelkPage.firstPictureMs));
    await page.keyboard.press('q');
    await page.waitForFunction(n => zelkPage.runs === n && zelkPage.state === 'ready', { timeout: 30000 }, i + 1);
  }
  await browser.close();
  server.close();

  const size = fs.statSync(drawing).size;
  console.log(`${path.basename(drawing)}, ${size} bytes, median of ${runs} runs`);
  console.log(`native zelk (headless, start to end): ${median(native).toFixed(0)} ms  [${native.map(t => t.toFixed(0)).join(' ')}]`);
  console.log(`web page (drop to first picture):     ${median(web).toFixed(0)} ms  [${web.map(t => t.toFixed(0)).join(' ')}]`);
  console.log(`ratio: ${(median(web) / median(native)).toFixed(1)}`);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
