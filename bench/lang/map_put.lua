-- A map of 100 keys, each value replaced 1,000 times (100,000 updates).
local m, i = {}, 0
while i < 100 do
  m[i] = 0
  i = i + 1
end
i = 0
while i < 100000 do
  m[i % 100] = i
  i = i + 1
end
print(m[42])
