# A map of 100 keys, each value replaced 1,000 times (100,000 updates).
m = {}
i = 0
while i < 100:
    m[i] = 0
    i = i + 1
i = 0
while i < 100000:
    m[i % 100] = i
    i = i + 1
print(m[42])
